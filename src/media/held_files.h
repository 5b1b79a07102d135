#pragma once
// The files peers make the program keep in one folder (received pictures, head photos), on the ledger
// by class: each file is charged one in count and its size in bytes to the address that sent it, and
// what makes way is named to the folder, which removes it. A file kept from an earlier run has no
// known sender: it is carried outside the ledger and is the first to go when the folder's totals are
// reached, so what this run's marked hosts left never makes way for it nor for a stranger's.
#include "net/source_ledger.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

struct HeldFileBounds {
    SourceBounds files;
    SourceBounds bytes;
};

class HeldFiles {
public:
    explicit HeldFiles(HeldFileBounds bounds) : m_files(bounds.files), m_bytes(bounds.bytes) {}

    struct Admission {
        bool admitted = false;
        std::vector<std::string> evicted;  // the keys of the files that go for it
    };
    // Charges a file under its key, in place of the file held under that key before (which the caller
    // replaces). Nothing that made way is held any longer, admitted or not.
    Admission Charge(const std::string& key, DWORD address, SourceClass sourceClass, std::uint64_t size);
    // A file found from an earlier run; call in the order they came, oldest first.
    void Carry(const std::string& key, std::uint64_t size);
    // The file left for a reason of the folder's own.
    void Release(const std::string& key);
    // The carried files that must go so that the totals hold, oldest first.
    std::vector<std::string> TrimCarried();

    bool Holds(const std::string& key) const { return m_items.count(key) != 0 || m_carriedKeys.count(key) != 0; }
    std::size_t FileCount() const { return m_files.Total() + m_carried.size(); }
    std::uint64_t ByteCount() const { return m_bytes.Total() + m_carriedBytes; }
    // What this run's senders hold in the folder, in files and bytes.
    std::size_t FilesOf(DWORD address) const { return m_files.HeldBy(address); }
    std::size_t BytesOf(DWORD address) const { return m_bytes.HeldBy(address); }
    // The files that made way or were refused since the last call, with their senders.
    SourceDrops TakeDrops();

private:
    struct Carried {
        std::string key;
        std::uint64_t size = 0;
    };
    void Forget(SourceLedger::Item item, std::vector<std::string>& evicted);

    SourceLedger m_files;
    SourceLedger m_bytes;
    std::unordered_map<std::string, SourceLedger::Item> m_items;
    std::unordered_map<SourceLedger::Item, std::string> m_keys;
    SourceLedger::Item m_lastItem = 0;
    std::deque<Carried> m_carried;  // oldest first
    std::unordered_map<std::string, std::uint64_t> m_carriedKeys;
    std::uint64_t m_carriedBytes = 0;
};
