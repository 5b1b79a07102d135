#pragma once
// The list of users of the opponent selection: one row per user, its columns in the order a
// column-order text gives ('1' memo name .. '6' IP address).
#include <QStringList>
#include <QTreeWidget>

class CBuddyListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kFieldCount = 6;
    explicit CBuddyListCtrl(QWidget* parent = nullptr);

    // "123456" gives the six columns with their usual widths; any other text one column per digit, in
    // its order, 100 pixels wide, other characters skipped.
    void SetColumns(const QString& order);
    // The display position of the field (0..5), or -1 when it has no column.
    int ColumnOf(int field) const;
    // A row at the index, its columns filled from values[0 .. lastField]; nothing when values are
    // fewer than lastField + 1.
    void AddRow(int row, int lastField, const QStringList& values);
    void AutoSizeColumns();

private:
    QList<int> m_fields;  // the field of each column, in display order
};
