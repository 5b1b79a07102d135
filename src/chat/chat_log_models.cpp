/*
 * Supplies the lists of the log viewer with rows and cells. A table model holds row numbers and a
 * cell function; when a view asks for a cell, data passes the number and the column to that
 * function, which looks the rest up in the reader. The same model class thus serves users and
 * search results, depending on the function it was built with. The page list needs no log, only a
 * count.
 */
#include "chat/chat_log_models.h"

#include "chat/chat_log_pages.h"
#include "platform/text_encoding.h"

namespace {

// A result row shows the start of a long text only.
constexpr int kResultTextChars = 300;

}  // namespace

// The titles are kept as pointers, so the strings must outlive the model; literals do.
ChatLogTableModel::ChatLogTableModel(std::vector<const char*> titles, Cell cell)
    : m_titles(std::move(titles)), m_cell(std::move(cell))
{
}

// The model does not own the log: it must stay alive while it is set here, and the numbers must
// belong to it. After the log is read again, old numbers may point at other records, so the rows
// need a new Reset. The change lies between begin and end so that views drop their old indexes.
void ChatLogTableModel::Reset(const ChatLogReader* log, std::vector<std::uint32_t> rows)
{
    beginResetModel();
    m_log = log;
    m_rows = std::move(rows);
    endResetModel();
}

int ChatLogTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ChatLogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
}

QVariant ChatLogTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || m_log == nullptr || index.row() >= static_cast<int>(m_rows.size())) return {};
    return m_cell(*m_log, m_rows[static_cast<std::size_t>(index.row())], index.column());
}

QVariant ChatLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get no text from here, so rows carry no number.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_titles.size()))
        return {};
    return GbkToQString(m_titles[static_cast<std::size_t>(section)]);
}

ChatLogTableModel::Cell ChatLogUserCell()
{
    return [](const ChatLogReader& log, std::uint32_t user, int column) {
        return GbkToQString(ChatLogUserText(log.Users()[user], column));
    };
}

// The returned function owns ownHost and calls it when a cell is drawn, so a changed host or
// address shows at the next drawing.
ChatLogTableModel::Cell ChatLogResultCell(std::function<ChatLogOwnHost()> ownHost)
{
    return [ownHost = std::move(ownHost)](const ChatLogReader& log, std::uint32_t record, int column) {
        const ChatLogUser& user = log.Users()[log.UserOf(record)];
        // The user's own message is logged under the peer; the row names its writer, with this
        // computer's host and address, which the log does not hold.
        const std::optional<std::string> ownSender =
            column < 3 ? ChatLogOwnSender(log, record) : std::nullopt;
        // Asked only for the host and address columns of the user's own messages; an empty ownHost
        // leaves both cells blank.
        const ChatLogOwnHost own = ownSender && column > 0 && ownHost ? ownHost() : ChatLogOwnHost{};
        switch (column) {
        case 0: return GbkToQString(ownSender ? *ownSender : user.displayName);
        case 1: return GbkToQString(ownSender ? own.hostName : user.hostName);
        case 2:
            if (!ownSender) return GbkToQString(ChatLogAddressText(user.address));
            return own.address != 0 ? GbkToQString(ChatLogAddressText(own.address)) : QString();
        default: {
            // Line breaks become spaces to keep the row on one line. The cut comes after the
            // conversion, so it counts QString units and cannot split a double-byte GBK character.
            QString text = GbkToQString(log.View(record).text);
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return text.left(kResultTextChars);
        }
        }
    };
}

void ChatLogPageListModel::SetCount(int count)
{
    beginResetModel();
    m_count = count;
    endResetModel();
}

int ChatLogPageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant ChatLogPageListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || index.row() >= m_count) return {};
    // Row 0 is page 1.
    return QString::number(index.row() + 1);
}
