#pragma once
// The rows of the transfer monitor: every offered file that a destination has not received yet, one
// row per file and destination, found by its monitor key. Rows keep the number they were given at the
// last fill; a removal moves the keys of the rows below up by one, so later updates reach them.
#include "platform/win_types.h"
#include "transfer/file_share_manager.h"

#include <map>
#include <string>
#include <vector>

struct TransferMonitorRow {
    std::string number;    // "序号": the row's number at the fill, from 1
    std::string fileName;  // "文件"
    std::string sizeText;  // "大小"
    std::string status;    // "进度状态"
    std::string hostText;  // "发送用户"
    std::string path;      // the offered item's full path, for its icon
    BOOL isFolder = FALSE;
    int progress = -1;     // -1 no bar, else 0..100
    DWORD packetNo = 0;    // the offer the row belongs to
};

// The "进度状态" of a file's status for a host (a received file has no row).
std::string MonitorStatusText(BYTE status);
// The column texts of an offered item.
std::string MonitorFileName(const std::string& path);
std::string MonitorSizeText(const SharedFileRecord& file);
std::string MonitorHostText(const BuddyRecord& host);

class TransferMonitorRows {
public:
    // Rebuilds the rows from the manager's offers, oldest first, hosts and files in order; files a host
    // has received are left out.
    void Fill(const CFileShareManager& manager);
    // The row index of a key, or -1.
    int Find(const std::string& key) const;
    // Each returns the index of the changed row, or -1 when the key has no row.
    int UpdateProgress(const std::string& key, const std::string& text, int percent);
    int SetEntryStatus(const std::string& key, const std::string& text);
    int RemoveEntry(const std::string& key);

    const std::vector<TransferMonitorRow>& Rows() const { return m_rows; }
    void Clear();

private:
    std::vector<TransferMonitorRow> m_rows;
    std::map<std::string, int> m_rowByKey;  // key -> row index
};

// Whether an offer of a selected row has a transfer running.
bool RowsHaveRunningTransfer(const CFileShareManager& manager, const std::vector<TransferMonitorRow>& rows,
                             const std::vector<int>& selected);
// "删除": withdraws the offer of every selected row (taken from the last to the first), with all its
// files and destinations; a running transfer of it stops. Returns how many offers went.
int ReleaseOffersOfRows(CFileShareManager& manager, const std::vector<TransferMonitorRow>& rows,
                        std::vector<int> selected);
