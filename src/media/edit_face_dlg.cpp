/*
 * Shows a modal dialog for renaming one custom face. The caller fills in the public strings,
 * DoModal copies them into the controls built by the constructor, and the OK handler writes the
 * typed name back to m_name.
 */
#include "media/edit_face_dlg.h"

#include "controls/dialog_fields.h"
#include "media/gif_picture_ctrl.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kPathEdit = 1078;
constexpr int kNameEdit = 1079;
constexpr int kPreviewSize = 75;
constexpr std::size_t kMaxFaceName = 63;

}  // namespace

CEditFaceDlg::CEditFaceDlg(QWidget* parent)
    : QDialog(parent), m_nameEdit(DialogEdit(this, kNameEdit, kMaxFaceName))
{
    m_preview = new CGifPictureCtrl(this);
    m_preview->setObjectName(QStringLiteral("1167"));
    m_preview->setFixedSize(kPreviewSize, kPreviewSize);
    m_preview->SetMaxSize(kPreviewSize, kPreviewSize);
    m_pathEdit = DialogEdit(this, kPathEdit, 259);
    m_pathEdit->setReadOnly(true);
    auto* fields = new QFormLayout;
    fields->addRow(GbkToQString("表情图片路径:"), m_pathEdit);
    fields->addRow(GbkToQString("表情名称:"), m_nameEdit);
    auto* row = new QHBoxLayout;
    row->addWidget(m_preview);
    row->addLayout(fields, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // m_name is only written here, so cancelling leaves the caller's name as it was.
    layout->addLayout(OkCancelRow(this, [this] {
        m_name = EditText(m_nameEdit);
        accept();
    }));
    setMinimumWidth(360);
}

int CEditFaceDlg::DoModal()
{
    // The texts are set at this point rather than in the constructor because the caller assigns
    // them in between.
    setWindowTitle(GbkToQString(m_caption));
    SetEditText(m_pathEdit, m_picturePath);
    SetEditText(m_nameEdit, m_name);
    m_nameEdit->selectAll();
    m_nameEdit->setFocus();
    // A picture that fails to load is simply not drawn; the name can still be edited.
    if (m_preview->LoadFile(m_picturePath.c_str())) m_preview->Draw();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
