#pragma once
// How long a test waits for what is due before it fails: a bound on a hang, not a figure of speed, so
// ample for a machine that the whole suite loads at once.
#include <chrono>

inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(60);
