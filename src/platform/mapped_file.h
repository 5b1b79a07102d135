#pragma once
// A file's first bytes mapped read-only, so that a large file is read where it lies instead of being
// copied into memory. Only the length found at opening is mapped: bytes appended later are not seen,
// and the caller must not shorten the file below that length while the mapping lives.
#include <cstdint>
#include <string>
#include <string_view>

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file at path (GBK), links followed; false with errno set when it cannot be opened.
    // An empty file opens with no bytes.
    bool Open(const std::string& path);
    void Close();
    std::string_view Bytes() const { return {m_data, m_size}; }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};
