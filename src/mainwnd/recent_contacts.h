#pragma once
// The recent-contact items of the menus: commands 32776 to 32785 stand for the ten most recent
// contacts and read "(无)" where there is none.
#include "platform/win_types.h"

#include <string>
#include <vector>

class QMenu;

constexpr UINT ID_RECENT_CONTACT_FIRST = 32776;
constexpr UINT kRecentContactItems = 10;
constexpr UINT ID_SEND_TO_ADDRESS = 32786;

// Gives the items 32776 + i of the menu the i-th display text, for as many as there are (at most ten).
void FillRecentContactItems(QMenu* menu, const std::vector<std::string>& displayTexts);
