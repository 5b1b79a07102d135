#pragma once
// The viewer's lists as models over the log reader: each row is a number (a user or a record) and its
// cells are made when the list draws them, so a list of a million search results costs one number a
// row.
#include "chat/chat_log_access.h"
#include "chat/chat_log_reader.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <vector>

class ChatLogTableModel : public QAbstractTableModel {
public:
    using Cell = std::function<QString(const ChatLogReader& log, std::uint32_t row, int column)>;
    ChatLogTableModel(std::vector<const char*> titles, Cell cell);
    void Reset(const ChatLogReader* log, std::vector<std::uint32_t> rows);
    const std::vector<std::uint32_t>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<const char*> m_titles;
    Cell m_cell;
    const ChatLogReader* m_log = nullptr;
    std::vector<std::uint32_t> m_rows;
};

// The users of the log in the order of the list: 用户名, 主机, 登录名, 组名, MAC地址, IP地址.
ChatLogTableModel::Cell ChatLogUserCell();
// The records a search found: the sender's name, host and address, and the start of the text; the
// user's own messages show ownHost's host and address.
ChatLogTableModel::Cell ChatLogResultCell(std::function<ChatLogOwnHost()> ownHost);

// The page chooser's entries "1" to the page count.
class ChatLogPageListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void SetCount(int count);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int m_count = 0;
};
