#pragma once
// The listing of the local shares that peers read: the shares that are served, each once, with the
// folders' sizes counted within two seconds in all (0 for those after). It touches only the shares it
// is given, so it can be made off the engine thread.
#include "net/share_rules.h"

#include <string>
#include <vector>

std::string BuildShareListing(const std::vector<LocalShare>& shares);
