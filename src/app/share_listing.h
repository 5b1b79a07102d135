#pragma once
// The listing of the local shares that peers read: the shares that are served, each once.
#include "net/share_rules.h"

#include <string>
#include <vector>

std::string BuildShareListing(const std::vector<LocalShare>& shares);
