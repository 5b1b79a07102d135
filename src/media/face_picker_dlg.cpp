/*
 * Shows built-in and custom faces as a popup grid of pages with a strip of commands below, and
 * reports the chosen face through m_callback. LoadFaces reads the index into m_ids and the maps
 * keyed by id, and RebuildPage draws the page m_page into m_backBuffer, which paintEvent copies to
 * the screen. Mouse moves and arrow keys meet in HoverAt, which sets m_hover; the preview,
 * picking, the menu and deletion all work on that cell. CustomPosition links a cell of the current
 * page to a face in m_ids.
 */
#include "media/face_picker_dlg.h"

#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "controls/coloured_tip.h"
#include "controls/plugin_menus.h"
#include "controls/plugin_selection.h"
#include "desktop/work_area.h"
#include "media/add_faces_from_files.h"
#include "media/custom_faces.h"
#include "media/face_index.h"
#include "media/face_manager_dlg.h"
#include "media/gif_picture_ctrl.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cstdlib>

namespace {

constexpr int kColumns = 16;
constexpr int kRows = 8;
constexpr int kCell = 25;
constexpr int kGridHeight = 200;
// Sixteen cells of 25 pixels and one more pixel for the closing grid line; the strip takes pixel
// rows 201 to 225 below the cells.
constexpr int kWidth = 401;
constexpr int kHeight = 226;
constexpr int kPreviewSize = 75;
constexpr UINT kDeleteFaceCommand = 32840;
constexpr UINT kAddFacesCommand = 32841;
const QColor kGridColour(128, 128, 128);
const QColor kStripText(0, 0, 255);

// The hot areas of the strip: the manager, the previous and next page, adding faces.
enum HotArea { kManagerArea, kPreviousArea, kNextArea, kAddArea, kNoArea };
// In the order of HotArea, since HotAreaAt turns the index into the enum value.
const QRect kHotRects[] = {QRect(4, 205, 50, 14), QRect(320, 206, 32, 14), QRect(360, 205, 32, 14),
                           QRect(150, 201, 50, 25)};

const char* const kBuiltinTips[kBuiltinPickerFaces] = {
    "微笑 /:)", "撇嘴 /:~", "色 /:*", "发呆 /:|", "得意 /8-)", "流泪 /:<", "害羞 /:$", "闭嘴 /:X", "困 /:Z",
    "大哭 /:'(", "尴尬 /:-|", "发怒 /:@", "调皮 /:P", "呲牙 /:D", "惊讶 /:O", "转圈 /<rotate>", "难过 /:(",
    "酷 /:+", "冷汗 /:lenhan", "抓狂 /:Q", "吐 /:T", "偷笑 /;P", "可爱 /;-D", "白眼 /;d", "傲慢 /;o",
    "饥饿 /:g", "困 /|-)", "惊恐 /:!", "流汗 /:L", "憨笑 /:>", "大兵 /;bin", "飞吻 /:fw", "奋斗 /;fd",
    "咒骂 /:-S", "疑问 /;?", "嘘... /;x", "晕 /;@", "折磨 /:8", "衰 /;!", "骷髅 /!!!", "敲打 /:xx",
    "再见 /:bye", "擦汗 /:csweat", "抠鼻 /:knose", "鼓掌 /:applause", "糗大了 /:cdale", "坏笑 /:huaixiao",
    "发抖 /:shake", "左哼哼 /:lhenhen", "右哼哼 /:rhenhen", "哈欠 /:yawn", "鄙视 /:snooty", "委屈 /:chagrin",
    "快哭了 /:kcry", "阴险 /:yinxian", "亲亲 /:qinqin", "吓 /:xiaren", "可怜 /:kelin", "菜刀 /:caidao",
    "西瓜 /:xig", "啤酒 /:bj", "篮球 /:basketball", "乒乓 /:pingpong", "跳 /:jump", "咖啡 /:coffee",
    "饭 /:eat", "猪头 /:pig", "玫瑰 /:rose", "凋谢 /:fade", "示爱 /:kiss", "爱心 /:heart", "心碎 /:break",
    "蛋糕 /:cake", "闪电 /:shd", "炸弹 /:bomb", "刀 /:dao", "足球 /:footb", "瓢虫 /:piaocon", "便便 /:shit",
    "抠火 /:oh", "月亮 /:moon", "太阳 /:sun", "礼物 /;gift", "拥抱 /:hug", "强 /:strong", "弱 /;weak",
    "握手 /:share", "胜利 /:shl", "抱拳 /:baoquan", "勾引 /:cajole", "拳头 /:quantou", "差劲 /:chajin",
    "爱你 /:aini", "NO /:sayno", "OK /:sayok", "爱情 /:love"};

// One pixel larger than the cell pitch, so neighbours share their border line. Cell 17 is column
// 1, row 1, at (25, 25).
QRect CellFrame(int cell)
{
    return QRect(kCell * (cell % kColumns), kCell * (cell / kColumns), kCell + 1, kCell + 1);
}

HotArea HotAreaAt(const QPoint& point)
{
    for (int i = 0; i < kNoArea; ++i)
        if (kHotRects[i].contains(point)) return static_cast<HotArea>(i);
    return kNoArea;
}

std::int64_t LastWriteSecond(const std::string& path)
{
    return QFileInfo(GbkToQString(path)).lastModified().toSecsSinceEpoch();
}

}  // namespace

CFacePickerDlg::CFacePickerDlg(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    setWindowTitle(QStringLiteral("表情"));
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_preview = new CGifPictureCtrl(this);
    m_preview->setObjectName(QStringLiteral("1006"));
    m_preview->SetMaxSize(kPreviewSize, kPreviewSize);
    m_preview->setGeometry(325, 0, kPreviewSize, kPreviewSize);
    m_preview->hide();
}

CFacePickerDlg::~CFacePickerDlg() = default;

std::string CFacePickerDlg::FaceFolder() const
{
    return CustomFaceFolderOf(m_root);
}

// Has to run before the picker is shown, as PopupAt loads nothing, and sets m_root, from which
// deleting, adding and the manager work. When face.xml has the same time as at the last load and a
// page is already drawn, the faces are kept; otherwise the index is read and the page redrawn.
void CFacePickerDlg::LoadFaces()
{
    m_root = PictureWorkFolder(m_pSettings);
    EnsureBuiltinFaceFiles();
    const std::string xml = FaceIndexPathOf(m_root);
    if (!PathExists(xml)) EnsureFaceIndex(m_root);
    const std::int64_t time = LastWriteSecond(xml);
    if (time == m_xmlTime && !m_backBuffer.isNull()) return;
    m_xmlTime = time;
    ReadFaces(xml);
    RebuildPage();
}

void CFacePickerDlg::EnsureBuiltinFaceFiles()
{
    if (!m_art.gif) return;
    const std::string folder = FaceFolder();
    CreateFolderTree(folder);
    for (int n = 1; n <= kBuiltinPickerFaces; ++n) {
        const std::string file = JoinPathText(folder, std::to_string(n) + ".gif");
        if (PathExists(file)) continue;
        // The art counts faces from 0, the files from 1.
        const std::string bytes = m_art.gif(n - 1);
        if (!bytes.empty()) WriteFileAtomically(file, bytes);
    }
}

// Fills m_ids in display order together with the three maps; the at() lookups elsewhere rely on
// each id in m_ids having an entry in them. With an unreadable index all are empty and one page
// remains.
void CFacePickerDlg::ReadFaces(const std::string& xml)
{
    FaceIndex index;
    ReadFaceIndex(xml, index);
    m_imageCount = index.imageCount;
    m_pageCount = index.pageCount;
    m_ids.clear();
    m_picturePath.clear();
    m_thumbName.clear();
    m_tipText.clear();
    for (const CustomFaceRecord& face : index.faces) {
        m_picturePath[face.id] = JoinPathText(FaceFolder(), face.org);
        m_thumbName[face.id] = face.fixed;
        m_tipText[face.id] = face.tip;
        m_ids.push_back(face.id);
    }
    // The index's own count of pages may lag behind its faces; every face must be reachable.
    m_pageCount = std::max(m_pageCount, FacePageCount(static_cast<int>(m_ids.size())));
    // A reload keeps the page the user was on unless it no longer exists, which then gives the
    // last one.
    m_page = std::clamp(m_page, 1, m_pageCount);
}

// Gives a null image, which RebuildPage leaves as an empty cell, for an unknown id or a thumbnail
// without a name. A missing thumbnail file is made here on first use.
QImage CFacePickerDlg::CustomThumbnail(DWORD id) const
{
    const auto name = m_thumbName.find(id);
    if (name == m_thumbName.end() || name->second.empty()) return QImage();
    const std::string thumbnail = JoinPathText(FaceFolder(), name->second);
    if (!PathExists(thumbnail)) SaveFaceThumbnail(m_picturePath.at(id), thumbnail);
    return LoadBitmapFile(thumbnail);
}

// Draws the whole page off screen, so paintEvent just copies it and adds the hover frame. Has to
// run after a change of m_page or of the faces to make it visible.
void CFacePickerDlg::RebuildPage()
{
    m_page = std::clamp(m_page, 1, m_pageCount);
    m_backBuffer = QImage(kWidth, kHeight, QImage::Format_RGB32);
    m_backBuffer.fill(Qt::white);
    QPainter painter(&m_backBuffer);
    painter.setPen(kGridColour);
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const QRect frame = CellFrame(cell);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        QImage thumbnail;
        if (m_page == 1 && cell < kBuiltinPickerFaces) {
            if (m_art.still) thumbnail = m_art.still(cell);
        } else if (const int j = CustomPosition(cell); j >= 0) {
            thumbnail = CustomThumbnail(m_ids[j]);
        }
        if (!thumbnail.isNull()) painter.drawImage(frame.topLeft() + QPoint(2, 2), thumbnail);
    }
    if (m_page == 1) {
        painter.setPen(QColor(0, 0, 255));
        // The 96 built-in faces fill 6 rows of 16, so the line at 6 x 25 = 150 parts them from the
        // custom ones.
        painter.drawLine(0, 150, 400, 150);
    }
    painter.setPen(kGridColour);
    painter.drawRect(0, 201, kWidth - 1, 24);
    painter.setFont(font());
    painter.setPen(kStripText);
    painter.drawText(kHotRects[kAddArea], Qt::AlignCenter, QStringLiteral("增加表情"));
    painter.drawText(QRect(280, 201, 40, 25), Qt::AlignCenter, QStringLiteral("%1/%2").arg(m_page).arg(m_pageCount));
    painter.drawText(kHotRects[kPreviousArea], Qt::AlignCenter, QStringLiteral("◀上页"));
    painter.drawText(kHotRects[kNextArea], Qt::AlignCenter, QStringLiteral("下页▶"));
    painter.drawText(kHotRects[kManagerArea], Qt::AlignCenter, QStringLiteral("表情管理"));
    update();
}

// Gives the index into m_ids of the custom face in that cell, or -1. The 224 is a page of 128 plus
// the 96 built-in cells: page 1, cell 96 gives 128 + 96 - 224 = 0, and page 2, cell 0 gives 32,
// right after the 32 custom faces of page 1.
int CFacePickerDlg::CustomPosition(int cell) const
{
    // Without this, no hover (-1) on page 2 would yield 256 - 1 - 224 = 31, a face of page 1.
    if (cell < 0) return -1;
    if (m_page == 1 && cell < kBuiltinPickerFaces) return -1;
    const int j = m_page * kFacePageCells + cell - 224;
    return j >= 0 && j < static_cast<int>(m_ids.size()) ? j : -1;
}

bool CFacePickerDlg::HoveringBuiltin() const
{
    return m_page == 1 && m_hover >= 0 && m_hover < kBuiltinPickerFaces;
}

std::string CFacePickerDlg::GetHoveredFacePath() const
{
    const int j = CustomPosition(m_hover);
    return j >= 0 ? m_picturePath.at(m_ids[j]) : std::string();
}

void CFacePickerDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_backBuffer);
    if (m_hover >= 0) {
        painter.setPen(QColor(255, 0, 0));
        painter.drawRect(CellFrame(m_hover).adjusted(0, 0, -1, -1));
    }
}

void CFacePickerDlg::HoverAt(int index)
{
    // Moves inside one cell end here; otherwise each mouse event would load the preview anew.
    if (index == m_hover) return;
    m_hover = index;
    update();
    if (!HoveringBuiltin() && CustomPosition(index) < 0) {
        m_preview->UnLoad();
        m_preview->hide();
        return;
    }
    // The preview keeps away from the mouse.
    m_preview->move(index % kColumns > 11 ? 0 : 325, 0);
    LoadPreview();
}

void CFacePickerDlg::LoadPreview()
{
    m_preview->UnLoad();
    std::string path;
    if (HoveringBuiltin()) {
        path = JoinPathText(FaceFolder(), std::to_string(m_hover + 1) + ".gif");
        m_preview->blackBackgroundAsWhite = TRUE;
    } else {
        path = GetHoveredFacePath();
    }
    if (path.empty() || !m_preview->LoadFile(path.c_str())) {
        m_preview->hide();
        return;
    }
    if (HoveringBuiltin()) m_preview->SetBkColor(0xFFFFFF);
    m_preview->show();
    m_preview->Draw();
}

void CFacePickerDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The strip keeps the last hovered cell.
    if (point.y() >= kGridHeight || point.x() < 0 || point.x() >= kColumns * kCell || point.y() < 0) return;
    // The point (130, 60) is row 2, column 5: 2 x 16 + 5 = cell 37. The test above must refuse x =
    // 400, which would count as the first cell of the next row.
    HoverAt(point.y() / kCell * kColumns + point.x() / kCell);
}

// The face meant by a click is the hovered one in m_hover, not one looked up from the click's
// point. The right button opens the menu for custom faces alone.
void CFacePickerDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!rect().contains(point)) {
        QWidget::mousePressEvent(event);  // a click outside closes the popup
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (!HoveringBuiltin() && !GetHoveredFacePath().empty()) ShowFaceMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    switch (HotAreaAt(point)) {
        case kManagerArea: OpenManager(); return;
        case kPreviousArea: TurnPage(-1); return;
        case kNextArea: TurnPage(1); return;
        case kAddArea: AddFacesFromFiles(); return;
        case kNoArea: PickHovered(); return;
    }
}

// The callback gets either an empty path and the built-in face's index from 0, or a custom
// picture's path and -1. For an empty cell it is not called.
void CFacePickerDlg::PickHovered()
{
    if (!m_callback) return;
    if (HoveringBuiltin()) {
        m_callback("", m_hover);
        return;
    }
    const std::string path = GetHoveredFacePath();
    if (!path.empty()) m_callback(path, -1);
}

// Wraps at both ends: with 3 pages, next from 3 is 1 and previous from 1 is 3. The preview is
// hidden since it shows a face of the page being left.
void CFacePickerDlg::TurnPage(int delta)
{
    m_page += delta;
    if (m_page < 1) m_page = m_pageCount;
    if (m_page > m_pageCount) m_page = 1;
    m_preview->UnLoad();
    m_preview->hide();
    RebuildPage();
}

// Arrows wrap within the page's 128 cells. Left and up add before the modulo, so the value never
// goes negative: left from 0 gives 127, and up from 5 gives 117, the same column in the last row.
void CFacePickerDlg::keyPressEvent(QKeyEvent* event)
{
    const int cell = std::max(m_hover, 0);
    switch (event->key()) {
        case Qt::Key_Left: HoverAt((cell + kColumns * kRows - 1) % (kColumns * kRows)); return;
        // With nothing hovered yet, right starts at cell 0 rather than stepping past it.
        case Qt::Key_Right: HoverAt(m_hover < 0 ? 0 : (cell + 1) % (kColumns * kRows)); return;
        case Qt::Key_Up: HoverAt((cell + kColumns * (kRows - 1)) % (kColumns * kRows)); return;
        case Qt::Key_Down: HoverAt((cell + kColumns) % (kColumns * kRows)); return;
        case Qt::Key_PageUp: TurnPage(-1); return;
        case Qt::Key_PageDown: TurnPage(1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: PickHovered(); return;
        case Qt::Key_Escape: hide(); return;
        default: QWidget::keyPressEvent(event);
    }
}

// The cell must not be negative, as page 1 uses it directly as an index into kBuiltinTips; event()
// checks this before asking.
QString CFacePickerDlg::TipOf(int cell) const
{
    if (m_page == 1 && cell < kBuiltinPickerFaces) return GbkToQString(kBuiltinTips[cell]);
    const int j = CustomPosition(cell);
    return j >= 0 ? GbkToQString(m_tipText.at(m_ids[j])) : QString();
}

bool CFacePickerDlg::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint point = help->pos();
        const int cell = point.y() < kGridHeight && point.x() < kColumns * kCell
                             ? point.y() / kCell * kColumns + point.x() / kCell
                             : -1;
        // An empty text, as over the strip or an empty cell, takes down a tip still showing. For a
        // real tip, the cell's frame tells Qt to hide it once the mouse leaves that cell.
        const QString tip = cell >= 0 ? ColouredTip(TipOf(cell), kFaceTipColour) : QString();
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this, CellFrame(cell));
        return true;
    }
    return QWidget::event(event);
}

void CFacePickerDlg::hideEvent(QHideEvent* event)
{
    m_preview->UnLoad();
    m_preview->hide();
    QWidget::hideEvent(event);
}

void CFacePickerDlg::ShowFaceMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("删除"));
    remove->setData(kDeleteFaceCommand);
    menu.addSeparator();
    menu.addAction(QStringLiteral("增加表情"))->setData(kAddFacesCommand);
    InsertPluginMenuItems(TK_MenuCustomFace, &menu);
    // The face the menu was opened on, for a plug-in's item.
    const std::string facePath = GetHoveredFacePath();
    QAction* chosen = menu.exec(globalPos);
    if (chosen == nullptr) return;
    // Ids other than the two commands above are passed on as plug-in items.
    const UINT id = chosen->data().toUInt();
    if (id == kDeleteFaceCommand) DeleteHoveredFace();
    else if (id == kAddFacesCommand) AddFacesFromFiles();
    else
        RunPluginMenuCommand(id, {TK_MenuCustomFace}, [&facePath](std::int32_t) {
            return MakePluginDataCollection({{{"TK_FaceSelPathName", facePath}}});
        });
}

void CFacePickerDlg::DeleteHoveredFace()
{
    const std::string path = GetHoveredFacePath();
    if (path.empty()) return;
    const std::string title = GetPathTitle(path);
    char* end = nullptr;
    const unsigned long id = std::strtoul(title.c_str(), &end, 16);
    // The picture's name has to be its id in eight hex digits, 0001a2b3 for id 0x1A2B3, so the
    // value fits 32 bits. DeleteCustomFace is reached after both checks of the name.
    if (title.size() != 8 || *end != '\0' || !DeleteCustomFace(m_root, static_cast<DWORD>(id))) {
        MessageBox(nullptr, "删除失败!", "删除失败", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Forces LoadFaces to read the index even if the deletion fell in the same second as the last
    // load, when the file time alone would look unchanged.
    m_xmlTime = -1;
    LoadFaces();
}

void CFacePickerDlg::AddFacesFromFiles()
{
    // The dialogs that follow would close the popup anyway; what is added shows at the next opening.
    hide();
    AddCustomFacesFromFiles(parentWidget(), m_root);
}

void CFacePickerDlg::OpenManager()
{
    // The manager's changes show the next time the picker opens.
    hide();
    CFaceManagerDlg manager(m_root, parentWidget());
    manager.exec();
}

// Opens above the button, starting 200 pixels left of it, and is then pushed into the work area.
// The button has to be in global coordinates, since a popup is placed on the screen. On a work
// area 1920 wide from 0, a button at 1900 gives x = 1700, then 1920 - 401 = 1519.
void CFacePickerDlg::PopupAt(const QRect& button)
{
    const QRect work = PrimaryWorkArea();
    int x = button.left() - 200;
    if (x < work.left()) x = button.left();
    // QRect::right() is the last pixel inside, so the edge is right() + 1.
    if (x + kWidth > work.right() + 1) x = work.right() + 1 - kWidth;
    int y = button.top() - kHeight;
    if (y + kHeight > work.bottom() + 1) y = work.bottom() + 1 - kHeight;
    // Too near the top for room above: below the button instead, which stays visible.
    if (y < work.top()) y = button.bottom() + 1;
    move(x, y);
    show();
    raise();
    activateWindow();
    setFocus();
}
