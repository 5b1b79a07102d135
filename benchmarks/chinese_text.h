#pragma once
// Names for the benchmarks: texts of common GBK characters.
#include <random>
#include <string>

// A text of common GBK characters (rows 0xB0..0xD6), length characters long.
inline std::string ChineseText(std::mt19937& random, int length)
{
    std::uniform_int_distribution<int> lead(0xB0, 0xD6), trail(0xA1, 0xFE);
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += static_cast<char>(lead(random));
        text += static_cast<char>(trail(random));
    }
    return text;
}
