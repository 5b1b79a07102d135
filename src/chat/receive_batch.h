#pragma once
// One batch of receives, from the start of its first item to the end of its last (a "全部接收" may
// run over several offers): the files and bytes that arrived and the line that sums it up.
#include "platform/win_types.h"
#include "transfer/attached_file_list.h"

#include <cstdint>
#include <string>

class ReceiveBatch {
public:
    // The figures count from zero again.
    void Restart();
    // An item's receive began at tick: the first one starts the batch's clock.
    void ItemBegan(DWORD tick);
    // An item's receive ended at tick with what it wrote whole.
    void ItemEnded(DWORD tick, std::uint64_t bytes, DWORD files);

    // The line that ends a batch whose items all arrived whole; allForm: "全部接收" took them.
    std::string FinishedLine(bool allForm, const SharedFileRecord& lastItem) const;
    // The line that ends a receive stopped by the user (cancelled) or failed: what arrived of the batch,
    // with the bytes of the removed unfinished item.
    std::string UnfinishedLine(bool cancelled, std::uint64_t partialBytes, const SharedFileRecord& item) const;

private:
    // "SIZE 平均速度:SIZE/s 费时:S秒  共" of the batch.
    std::string Figures(std::uint64_t bytes) const;

    std::uint64_t m_bytes = 0;
    DWORD m_files = 0;
    DWORD m_start = 0;  // ticks
    DWORD m_end = 0;
};
