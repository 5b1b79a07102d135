/*
 * Lets the user rename, reorder, delete, export and import custom faces, working on a copy of
 * face.xml held in m_faces. The list and m_faces run in step: row i is m_faces[i], and records
 * marked deleted sit behind the visible ones, so a row number can index the vector directly. Edits
 * change m_faces and the list; SaveFaceList writes them and removes the files of deleted faces.
 * Both imports work on the stored index, so they save pending edits first and load the list again
 * afterwards.
 */
#include "media/face_manager_dlg.h"

#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "desktop/file_dialog.h"
#include "media/add_faces_from_files.h"
#include "media/edit_face_dlg.h"
#include "media/face_pack.h"
#include "media/face_progress_dlg.h"
#include "media/gif_picture_ctrl.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kPackFilter[] = "Tovik Custom Faces(*.tcf)|*.tcf||";

void Notice(const std::string& text)
{
    MessageBox(nullptr, text, "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CFaceManagerDlg::CFaceManagerDlg(const std::string& workFolder, QWidget* parent)
    : QDialog(parent), m_workFolder(workFolder), m_faceFolder(CustomFaceFolderOf(workFolder))
{
    setWindowTitle(GbkToQString("表情管理"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1081"));
    m_list->setHeaderLabels({GbkToQString("序号"), GbkToQString("表情头像"), GbkToQString("提示")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setIconSize(QSize(kFaceThumbnailSize, kFaceThumbnailSize));
    for (int column = 0; column < 3; ++column) m_list->header()->resizeSection(column, column == 0 ? 60 : 80);
    QObject::connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { ShowPreview(); });
    QObject::connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditFace(); });
    m_preview = new CGifPictureCtrl(this);
    m_preview->setObjectName(QStringLiteral("1167"));
    m_preview->setFixedSize(75, 75);
    m_preview->SetMaxSize(75, 75);
    QSizePolicy keep = m_preview->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_preview->setSizePolicy(keep);
    m_preview->hide();

    auto* side = new QVBoxLayout;
    side->addWidget(m_preview);
    AddDialogButtons(this, side, {
        {1001, "修改", [this] { OnEditFace(); }},
        {1002, "删除", [this] { OnDeleteFaces(); }},
        {1003, "上移", [this] { OnMoveFace(-1); }},
        {1004, "下移", [this] { OnMoveFace(1); }},
        {1007, "导出表情库", [this] { OnExportPack(); }},
        {1008, "导入表情库", [this] { OnImportPack(); }},
        {1009, "导入QQ中的表情库", [this] { OnImportFolder(); }},
    });
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);
    auto* note = new QLabel(
        GbkToQString("导出表情库时,可按ctrl或shift选择要导出的多个表情，如果没有选择任何表情的话，则全部导出．"), this);
    note->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    AddDialogButtons(this, bottom, {
        {1005, "确定", [this] { SaveFaceList(true); }},
        {1006, "取消", [this] { reject(); }},
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(note);
    layout->addLayout(bottom);
    // No button is the default one: Enter closes without saving.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    resize(420, 360);
    // Loading comes last because filling the list needs m_list, and a selection change runs
    // ShowPreview, which needs m_preview.
    LoadFaceList();
}

// Replaces m_faces with what face.xml holds, so edits not yet saved are lost; callers that must
// keep them run SaveFaceList first. An unreadable index gives an empty list.
void CFaceManagerDlg::LoadFaceList()
{
    FaceIndex index;
    ReadFaceIndex(FaceIndexPathOf(m_workFolder), index);
    m_faces = std::move(index.faces);
    FillList();
}

// Rebuilds all rows, which also drops the selection. Row numbers equal m_faces indexes just
// because deleted records come last; a deleted one in the middle would shift the rows after it.
void CFaceManagerDlg::FillList()
{
    m_list->clear();
    int row = 0;
    for (const CustomFaceRecord& face : m_faces) {
        if (face.deleted) continue;
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::number(++row));
        const std::string thumbnail = JoinPathText(m_faceFolder, face.fixed);
        // A missing thumbnail is made again from the picture before the icon is loaded.
        if (!PathExists(thumbnail)) SaveFaceThumbnail(JoinPathText(m_faceFolder, face.org), thumbnail);
        item->setIcon(0, QPixmap::fromImage(QImage(GbkToQString(thumbnail))));
        // Eight hex digits and the terminating zero: id 0x1A2B shows as 00001a2b.
        char id[9];
        std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(face.id));
        item->setText(1, QString::fromLatin1(id));
        item->setText(2, GbkToQString(face.tip));
    }
}

// Gives -1 without a selection. With several rows selected it is the first one Qt reports, so
// editing, moving and the preview work on a single face.
int CFaceManagerDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
}

void CFaceManagerDlg::ShowPreview()
{
    // The old picture goes first, so nothing of it remains when the selection is empty or the new
    // file fails to load.
    m_preview->UnLoad();
    const int row = SelectedRow();
    // The preview keeps its room but shows only a face.
    const bool loaded = row >= 0 && m_preview->LoadFile(JoinPathText(m_faceFolder, m_faces[row].org).c_str());
    m_preview->setVisible(loaded);
    if (loaded) m_preview->Draw();
}

// Changes the tip in memory and in its one row; without a FillList call the selection and preview
// stay. tipAtLoad keeps the old text, which is how Changed notices the rename.
void CFaceManagerDlg::OnEditFace()
{
    const int row = SelectedRow();
    if (row < 0) return;
    CEditFaceDlg dialog(this);
    dialog.m_picturePath = JoinPathText(m_faceFolder, m_faces[row].org);
    dialog.m_name = m_faces[row].tip;
    if (dialog.DoModal() != IDOK) return;
    m_faces[row].tip = dialog.m_name;
    m_list->topLevelItem(row)->setText(2, GbkToQString(dialog.m_name));
}

// Marks the records and moves them to the end; their files stay until SaveFaceList runs. Deleting
// B from A B C D leaves A C D B, and rows 0 to 2 are again A C D.
void CFaceManagerDlg::OnDeleteFaces()
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems()) rows.push_back(m_list->indexOfTopLevelItem(item));
    if (rows.empty()) return;
    // All rows are marked before the partition, as it changes what the row numbers refer to.
    for (int row : rows) m_faces[row].deleted = true;
    // Deleted faces go behind the others, so that list rows and records keep the same order.
    std::stable_partition(m_faces.begin(), m_faces.end(), [](const CustomFaceRecord& f) { return !f.deleted; });
    FillList();
}

void CFaceManagerDlg::OnMoveFace(int step)
{
    const int row = SelectedRow();
    const int to = row + step;
    // The upper bound is the number of rows, not of records, so a face is never swapped with a
    // deleted one behind the list. The test of row is needed as well: with no selection, row -1
    // and step 1 would give the valid target 0.
    if (row < 0 || to < 0 || to >= m_list->topLevelItemCount()) return;
    std::swap(m_faces[row], m_faces[to]);
    FillList();
    // FillList dropped the selection; selecting the row again lets repeated clicks carry the same
    // face further.
    m_list->topLevelItem(to)->setSelected(true);
}

// Compares with the state at loading, not with a history of actions. Swapping the first two faces
// puts loadIndex 1 at position 0 and counts as a change; swapping them back does not.
bool CFaceManagerDlg::Changed() const
{
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        const CustomFaceRecord& face = m_faces[i];
        if (face.deleted || face.tip != face.tipAtLoad || face.loadIndex != static_cast<int>(i)) return true;
    }
    return false;
}

void CFaceManagerDlg::SaveFaceList(bool close)
{
    if (Changed()) {
        WriteFaceIndex(FaceIndexPathOf(m_workFolder), m_faces);
        for (const CustomFaceRecord& face : m_faces) {
            if (!face.deleted) continue;
            RemovePath(JoinPathText(m_faceFolder, face.org));
            RemovePath(JoinPathText(m_faceFolder, face.fixed));
        }
        // Reading the file again drops the deleted records and refreshes tipAtLoad and loadIndex,
        // on which the next Changed call depends.
        LoadFaceList();
    }
    if (close) accept();
}

void CFaceManagerDlg::OnExportPack()
{
    if (m_faces.empty()) return;
    const std::optional<std::string> path = ChooseSaveFile(nullptr, {"", "tcf", kPackFilter});
    if (!path) return;
    std::vector<CustomFaceRecord> chosen;
    for (QTreeWidgetItem* item : m_list->selectedItems()) chosen.push_back(m_faces[m_list->indexOfTopLevelItem(item)]);
    if (chosen.empty()) chosen = m_faces;
    const int exported = WriteFacePack(*path, m_faceFolder, chosen);
    if (exported < 0) return Notice("导出失败!");
    char text[96];
    // Faces whose picture cannot be read are left out of the pack: 5 chosen and 4 written reports
    // 4 successes and 1 failure.
    if (exported == static_cast<int>(chosen.size()))
        std::snprintf(text, sizeof text, "成功导出 %d 个表情!", exported);
    else
        std::snprintf(text, sizeof text, "成功导出 %d 个表情, %d 个表情导出失败!", exported,
                      static_cast<int>(chosen.size()) - exported);
    Notice(text);
}

void CFaceManagerDlg::OnImportPack()
{
    const std::optional<std::string> path = ChooseOpenFile(nullptr, {"", "tcf", kPackFilter});
    if (!path) return;
    std::vector<FacePackEntry> entries;
    switch (ReadFacePack(*path, entries)) {
        case FacePackCheck::kGood: break;
        case FacePackCheck::kOtherVersion: return Notice("导入失败, 版本不兼容!");
        // A damaged pack is refused whole: the faces stay as they were.
        default: return Notice("导入失败, 文件格式不正确!");
    }
    // ImportFacePack adds to the face.xml on disk and LoadFaceList then replaces m_faces, so
    // pending edits have to be in the file by now.
    SaveFaceList(false);
    CFaceProgressDlg progress("导入");
    progress.SetRange(0, static_cast<int>(entries.size()));
    progress.Create(this);
    // Returning false stops before the entry at that position; the faces added until then are kept
    // and counted.
    const int imported = ImportFacePack(m_workFolder, entries, [&progress](int at) {
        if (progress.IsCancelled()) return false;
        progress.SetPos(at);
        return true;
    });
    progress.DestroyWindow();
    LoadFaceList();
    Notice("成功导入!成功导入 " + std::to_string(imported) + " 个表情");
}

void CFaceManagerDlg::OnImportFolder()
{
    const std::vector<std::string> folder = ChooseFolder(nullptr, "QQ表情库文件所在路径");
    if (folder.empty()) return;
    std::vector<FileFindData> entries;
    ListFolder(folder.front(), entries);
    std::vector<std::string> pictures;
    for (const FileFindData& entry : entries) {
        const std::string extension = MakeLowerAscii(GetPathExtension(entry.name));
        const std::string path = JoinPathText(folder.front(), entry.name);
        // The directory test keeps out a folder whose name ends like a picture file.
        if (!IsDirectory(path) && (extension == "gif" || extension == "bmp" || extension == "jpg"))
            pictures.push_back(path);
    }
    SaveFaceList(false);
    AddCustomFacePictures(this, m_workFolder, pictures);
    LoadFaceList();
}
