#pragma once
// Size and progress texts of file transfers ("16B", "1.5MB", "512/2.0MB 512KB/s(25%)").
// Each writes into output, at most outputSize bytes with the terminating NUL, and returns the number of
// characters written (a text that does not fit is cut).
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>

// Option bits of FormatSizeText.
constexpr int kSizeBlankBeforeUnit = 1;  // "1.5 MB"
constexpr int kSizeWholeMegabytes = 2;   // "1MB" instead of "1.5MB"

// Below 1 KB the size in bytes ("16B"), below 1 MB (and for negative sizes) in KB rounded up, else in MB
// with one decimal.
int FormatSizeText(char* output, std::size_t outputSize, std::int64_t size, int options);

// "done/total speed/s(percent%)"; the done figure is shown without a unit, in front of the total's.
int FormatTransferProgress(char* output, std::size_t outputSize, DWORD elapsedMs, std::int64_t done,
                           std::int64_t total);

// "done/N文件(speed/s)" for a folder whose total size is unknown.
int FormatFolderTransferProgress(char* output, std::size_t outputSize, DWORD elapsedMs, std::int64_t done,
                                 int fileCount);
