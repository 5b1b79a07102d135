#pragma once
// The lunar calendar's data for the lunar years 1901 to 2050 (index: year - 1901).
#include <cstdint>

inline constexpr int kLunarFirstYear = 1901;
inline constexpr int kLunarLastYear = 2050;
inline constexpr int kLunarYearCount = kLunarLastYear - kLunarFirstYear + 1;

extern const std::uint16_t kLunarMonthSizes[kLunarYearCount];
extern const std::uint8_t kLunarLeapMonths[kLunarYearCount / 2];
extern const std::uint8_t kSolarTermDays[kLunarYearCount * 12];
