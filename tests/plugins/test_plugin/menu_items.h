#pragma once
// The test plug-in's menu items: one item "Test item <kind>" at the end of each of the program's
// nineteen menu kinds, each choice written to the log as "<tag> menu <kind> <id>" and the selection:
// "-" when empty, a set as "{key=value,...}", a collection as "[{...}{...}]" (texts in UTF-8).
#include <string>

void AddTestMenuItems(const std::string& tag, void (*log)(const std::string& line));
void RemoveTestMenuItems();
