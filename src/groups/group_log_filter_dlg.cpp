/*
 * Wraps a range box and an OK and cancel row in a modal dialog. DoModal seeds the box from m_range
 * and writes back only on acceptance, so a cancelled run keeps the previous range.
 */
#include "groups/group_log_filter_dlg.h"

#include "chat/chat_log_filter_dlg.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QVBoxLayout>

CGroupLogFilterDlg::CGroupLogFilterDlg(QWidget* parent) : QDialog(parent), m_box(new ChatLogRangeBox(this))
{
    setWindowTitle(GbkToQString("设置过滤条件"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    layout->addLayout(OkCancelRow(this, [this] { accept(); }));
}

int CGroupLogFilterDlg::DoModal()
{
    m_box->SetRange(m_range);
    if (exec() != QDialog::Accepted) return IDCANCEL;
    m_range = m_box->Range();
    return IDOK;
}
