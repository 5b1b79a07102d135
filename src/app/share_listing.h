#pragma once
// The listing of the local shares ("%d::%s" entries joined by "||") that peers read.
#include <string>

std::string BuildShareListing(const std::string& shares);
