#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value all ones, final complement):
// 0 for no data.
#include <cstddef>
#include <cstdint>

std::uint32_t Crc32(const unsigned char* data, std::size_t length);
