/*
 * Sums up a batch of receives and words its closing line. ItemBegan starts the clock once,
 * ItemEnded moves its end and adds to the totals, and both closing lines get size, speed and time
 * from Figures. ItemEnded must have run before a line is asked for, since the time is taken from
 * its tick.
 */
#include "chat/receive_batch.h"

#include "common/size_text.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string SizeText(std::uint64_t size)
{
    char text[64] = {};
    FormatSizeText(text, sizeof text, static_cast<std::int64_t>(size), 0);
    return text;
}

}  // namespace

void ReceiveBatch::Restart()
{
    m_bytes = 0;
    m_files = 0;
    m_start = 0;
}

void ReceiveBatch::ItemBegan(DWORD tick)
{
    // Zero means the clock has not started; later items leave the first tick in place, so pauses
    // between items count as time.
    if (m_start == 0) m_start = tick;
}

void ReceiveBatch::ItemEnded(DWORD tick, std::uint64_t bytes, DWORD files)
{
    m_end = tick;
    m_bytes += bytes;
    m_files += files;
}

std::string ReceiveBatch::Figures(std::uint64_t bytes) const
{
    // At least 1, so a batch that begins and ends on the same tick does not divide by zero.
    const DWORD elapsed = std::max<DWORD>(m_end - m_start, 1);
    // Ticks count as milliseconds: 3000000 bytes in 2500 give 1200000 per second.
    std::string text = SizeText(bytes) + " 平均速度:" + SizeText(bytes * 1000 / elapsed);
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, "/s 费时:%u", static_cast<unsigned>(elapsed / 1000));
    text += seconds;
    // Below 20 seconds hundredths are added, cut and not rounded: 12345 reads 12.34, while 25999
    // reads 25.
    if (elapsed / 1000 < 20) {
        std::snprintf(seconds, sizeof seconds, ".%02u", static_cast<unsigned>((elapsed % 1000) / 10));
        text += seconds;
    }
    return text + "秒  共";
}

std::string ReceiveBatch::FinishedLine(bool allForm, const SharedFileRecord& lastItem) const
{
    std::string line = allForm ? "文件全部接收完成。总共大小: " : "文件接收完成。总共大小: ";
    line += Figures(m_bytes);
    // A single file is named by its path; a folder gets the count even if it held one file.
    if (m_files <= 1 && ItemKind(lastItem.attributes) != kItemFolder)
        line += "1个文件:" + lastItem.path;
    else
        line += std::to_string(m_files) + "个文件";
    return line;
}

std::string ReceiveBatch::UnfinishedLine(bool cancelled, std::uint64_t partialBytes, const SharedFileRecord& item) const
{
    // What came counts, the bytes of the removed unfinished file too, but only whole files are files.
    std::string line = cancelled ? "文件接收已中断。已接收: " : "文件接收失败。已接收: ";
    line += Figures(m_bytes + partialBytes) + std::to_string(m_files) + "个完整的文件";
    if (ItemKind(item.attributes) != kItemFolder) line += "，未接收完: " + item.path;
    return line;
}
