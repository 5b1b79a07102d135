/*
 * Turns the manager's offers into display rows and keeps a map from monitor key to row index. Fill
 * builds both from scratch; afterwards the update methods look a row up through Find, change it in
 * place and hand back its index, so that the window can redraw just that row. The two functions at
 * the end go the other way, from selected row indexes to offers, through the packetNo that each
 * row carries.
 */
#include "transfer/transfer_monitor_rows.h"

#include "common/path_helpers.h"
#include "common/size_text.h"
#include "common/string_helpers.h"

#include <algorithm>

namespace {

std::string WithoutTrailingBlanks(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

}  // namespace

std::string MonitorStatusText(BYTE status)
{
    switch (status) {
        case kFileReceiving:
            return kMonitorReceiving;
        case kFileFailed:
            return kMonitorFailed;
        // Covers waiting and any value not named above; Fill drops received files before it asks.
        default:
            return kMonitorWaiting;
    }
}

std::string MonitorFileName(const std::string& path)
{
    char name[MAX_PATH] = {};
    GetPathDisplayName(path.c_str(), name);
    return WithoutTrailingBlanks(name);
}

std::string MonitorSizeText(const SharedFileRecord& file)
{
    const bool folder = ItemKind(file.attributes) == kItemFolder;
    // Size 0 shows the kind alone, with no number and no brackets.
    if (file.size == 0) return folder ? "目录" : "文件";
    char size[64] = {};
    FormatSizeText(size, sizeof size, static_cast<std::int64_t>(file.size), kSizeBlankBeforeUnit);
    return std::string(size) + (folder ? "(目录)" : "(文件)");
}

std::string MonitorHostText(const BuddyRecord& host)
{
    return WithoutTrailingBlanks(std::string(FixedFieldText(host.displayName))) + "(" +
           WithoutTrailingBlanks(std::string(FixedFieldText(host.hostName))) + ")" + " ";
}

void TransferMonitorRows::Clear()
{
    m_rows.clear();
    m_rowByKey.clear();
}

void TransferMonitorRows::Fill(const CFileShareManager& manager)
{
    Clear();
    for (const auto& share : manager.Shares()) {
        const std::size_t fileCount = share->files.size();
        for (std::size_t h = 0; h < share->hosts.size(); ++h) {
            const BuddyRecord& host = *share->hosts[h];
            for (std::size_t f = 0; f < fileCount; ++f) {
                // The statuses lie host by host, one per file: with 3 files, file 2 of host 1 is
                // at 1 * 3 + 2 = 5.
                const BYTE status = share->status[h * fileCount + f];
                if (status == kFileReceived) continue;
                const SharedFileRecord& file = *share->files[f];
                TransferMonitorRow row;
                row.number = std::to_string(m_rows.size() + 1);
                row.fileName = MonitorFileName(file.path);
                row.sizeText = MonitorSizeText(file);
                row.status = MonitorStatusText(status);
                row.hostText = MonitorHostText(host);
                row.path = file.path;
                row.isFolder = ItemKind(file.attributes) == kItemFolder ? TRUE : FALSE;
                row.packetNo = share->packetNo;
                // Set before push_back, while the size is still the new row's index; the number
                // shown is one higher.
                m_rowByKey[MonitorKey(file.fileId, host.address, host.port)] = static_cast<int>(m_rows.size());
                m_rows.push_back(std::move(row));
            }
        }
    }
}

int TransferMonitorRows::Find(const std::string& key) const
{
    const auto found = m_rowByKey.find(key);
    if (found == m_rowByKey.end() || found->second < 0 || found->second >= static_cast<int>(m_rows.size()))
        return -1;
    return found->second;
}

int TransferMonitorRows::UpdateProgress(const std::string& key, const std::string& text, int percent)
{
    const int row = Find(key);
    if (row < 0) return -1;
    m_rows[row].status = text;
    // 130 becomes 100 and -5 becomes -1, the value for no bar.
    m_rows[row].progress = std::clamp(percent, -1, 100);
    return row;
}

int TransferMonitorRows::SetEntryStatus(const std::string& key, const std::string& text)
{
    const int row = Find(key);
    if (row < 0) return -1;
    m_rows[row].status = text;
    // A text other than the three tested here, such as the receiving one, leaves the progress as
    // it was.
    if (text == kMonitorWaiting || text == kMonitorFailed) m_rows[row].progress = -1;
    if (text == kMonitorReceived) m_rows[row].progress = 100;
    return row;
}

int TransferMonitorRows::RemoveEntry(const std::string& key)
{
    const int row = Find(key);
    if (row < 0) return -1;
    m_rows.erase(m_rows.begin() + row);
    m_rowByKey.erase(key);
    // Erasing row 2 of 5 turns the indexes 3 and 4 into 2 and 3; without this, later updates would
    // reach the wrong rows.
    for (auto& [other, index] : m_rowByKey) {
        if (index > row) --index;
    }
    return row;
}

bool RowsHaveRunningTransfer(const CFileShareManager& manager, const std::vector<TransferMonitorRow>& rows,
                             const std::vector<int>& selected)
{
    return std::any_of(selected.begin(), selected.end(), [&](int index) {
        if (index < 0 || index >= static_cast<int>(rows.size())) return false;
        const FileShareRecord* share = manager.FindShare(rows[index].packetNo);
        // The whole offer is asked, not just the selected file, since withdrawing takes all its
        // files and destinations.
        return share != nullptr && HasRunningTransfer(*share);
    });
}

int ReleaseOffersOfRows(CFileShareManager& manager, const std::vector<TransferMonitorRow>& rows,
                        std::vector<int> selected)
{
    std::sort(selected.begin(), selected.end(), std::greater<>());
    int released = 0;
    for (const int index : selected) {
        if (index < 0 || index >= static_cast<int>(rows.size())) continue;
        FileShareRecord* share = manager.FindShare(rows[index].packetNo);
        // A row whose offer the manager no longer finds is passed over and not counted.
        if (share == nullptr) continue;
        manager.WithdrawShare(share);
        ++released;
    }
    return released;
}
