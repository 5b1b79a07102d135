// The doodle board's layers, its commands, undo and redo, paste, copy and cut, and the export of the
// drawing. The layers are implicitly shared pictures, so a level costs memory only once it differs.
#include "media/doodle_canvas.h"

#include "common/bitmap_files.h"
#include "common/packed_dib.h"
#include "media/doodle_drawing.h"
#include "platform/global_memory.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace doodle;

namespace {

// A zero width or height would make a null QImage, so both are raised to at least 1. The 32-bit
// format matters beyond this function: GetPictureBitmap reads the screen layer's rows as QRgb
// values.
QImage WhiteLayer(int width, int height)
{
    QImage layer(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    layer.fill(Qt::white);
    return layer;
}

}  // namespace

// A null host is replaced by the member m_noHost, so the methods call m_host without testing it.
// The client area starts at the full layer size until SetClientSize narrows it.
DoodleCanvas::DoodleCanvas(int width, int height, DoodleCanvasHost* host)
    : m_host(host ? host : &m_noHost),
      m_width(std::max(1, width)),
      m_height(std::max(1, height)),
      m_clientWidth(m_width),
      m_clientHeight(m_height)
{
    m_screen = m_canvas = m_object = WhiteLayer(m_width, m_height);
    // Filling the unused levels as well means that a level always holds a picture of the layers'
    // size; the counts alone tell which levels are real steps.
    for (int level = 0; level < kLevels; ++level) m_undo[level] = m_redo[level] = m_canvas;
    m_textFont.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC")});
    m_textFont.setPixelSize(14);
    m_textFont.setWeight(QFont::Normal);
}

// Only the bounds change: the layers keep their size and the pixels beyond a smaller client area.
// The upper limit keeps drawing and copying inside the layers. Zero is allowed, and the export
// methods and PasteBitmap test for it.
void DoodleCanvas::SetClientSize(int width, int height)
{
    m_clientWidth = std::clamp(width, 0, m_width);
    m_clientHeight = std::clamp(height, 0, m_height);
}

void DoodleCanvas::SetForeColor(COLORREF color)
{
    m_foreColor = color;
    // An open text box gets its colours only through ShowTextEditor, so it is shown again with the
    // new one.
    if (m_tool == kDoodleText && m_objectState == 1) m_host->ShowTextEditor(m_textBox, m_foreColor, m_backColor, m_textFont);
}

void DoodleCanvas::SetBackColor(COLORREF color)
{
    m_backColor = color;
    if (m_tool == kDoodleText && m_objectState == 1) m_host->ShowTextEditor(m_textBox, m_foreColor, m_backColor, m_textFont);
}

// A selection counts only when its rectangle is at least one pixel wide and high, so a click
// without a drag is no selection for the export.
BOOL DoodleCanvas::HasSelection() const
{
    return m_tool == kDoodleSelect && m_objectState == 1 && m_objectRect.right - m_objectRect.left >= 1 &&
           m_objectRect.bottom - m_objectRect.top >= 1;
}

// Expects the new drawing already on m_screen while m_canvas still holds the state before it. That
// old canvas becomes undo level 0 and the screen becomes the new canvas. A new commit makes the
// redo steps meaningless, so their count drops to 0.
void DoodleCanvas::SaveUndoSnapshot()
{
    // Runs from the oldest level down, so each picture is moved on before its place is
    // overwritten; the oldest of the three drops out.
    for (int level = kLevels - 1; level > 0; --level) m_undo[level] = m_undo[level - 1];
    m_undoCount = std::min(m_undoCount + 1, kLevels);
    m_undo[0] = m_canvas;
    m_canvas = m_screen;
    m_redoCount = 0;
    m_host->UndoRedoChanged(true, false);
}

void DoodleCanvas::Undo()
{
    // A curve in progress is committed first, so that this undo takes back exactly that curve and
    // redo can bring it back. A polygon with two or more points is treated the same way below.
    if (m_tool == kDoodleCurve && m_curvePhase != 0) {
        SaveUndoSnapshot();
        m_curvePhase = 0;
    }
    if (m_tool == kDoodlePolygon) {
        if (m_polygon.size() >= 2) SaveUndoSnapshot();
        m_polygon.clear();
    }
    for (int level = kLevels - 1; level > 0; --level) m_redo[level] = m_redo[level - 1];
    m_redoCount = std::min(m_redoCount + 1, kLevels);
    // With the select tool the committed canvas is kept for redo, which leaves out whatever the
    // screen shows beyond the last commit; other tools keep the screen itself.
    m_redo[0] = m_tool == kDoodleSelect ? m_canvas : m_screen;
    m_screen = m_undo[0];
    m_canvas = m_screen;
    if (m_undoCount > 0) {
        // The top level is not cleared by the shift. With three steps held, levels 1 and 2 end up
        // with the same picture and the count of 2 marks the last one as spare.
        for (int level = 0; level < kLevels - 1; ++level) m_undo[level] = m_undo[level + 1];
        --m_undoCount;
    }
    m_host->UndoRedoChanged(m_undoCount >= 1, m_redoCount >= 1);
}

// The mirror image of Undo: the current screen goes onto the undo levels and redo level 0 becomes
// both screen and canvas. Unlike SaveUndoSnapshot it keeps the remaining redo steps.
void DoodleCanvas::Redo()
{
    for (int level = kLevels - 1; level > 0; --level) m_undo[level] = m_undo[level - 1];
    m_undoCount = std::min(m_undoCount + 1, kLevels);
    m_undo[0] = m_screen;
    m_screen = m_redo[0];
    m_canvas = m_screen;
    if (m_redoCount > 0) {
        for (int level = 0; level < kLevels - 1; ++level) m_redo[level] = m_redo[level + 1];
        --m_redoCount;
    }
    m_host->UndoRedoChanged(m_undoCount >= 1, m_redoCount >= 1);
}

void DoodleCanvas::Command(int code, int value)
{
    // Codes 1 to 15 are tool numbers. Code 16 is a paste here although the same number is the
    // floating tool, so it must stay outside this range. m_lastChosenTool is the tool the board
    // returns to once a floating picture is gone.
    if (code >= kDoodleSelect && code <= kDoodleRoundRect) {
        m_previousTool = m_tool;
        m_tool = m_lastChosenTool = code;
    }
    switch (code) {
        case kDoodlePaste: {
            const QImage picture = m_host->ClipboardImage();
            if (picture.isNull()) return;  // nothing usable: the board stays as it was
            PasteBitmap(picture, FALSE);
            break;
        }
        case kDoodleUndo: Undo(); break;
        case kDoodleRedo: Redo(); break;
        case kDoodleSetPencilStyle: m_pencilStyle = value; break;
        case kDoodleSetLineStyle: m_lineStyle = value; break;
        case kDoodleSetBrushWidth: m_brushWidth = value; break;
        case kDoodleSetBrushStyle: m_brushStyle = value; break;
        case kDoodleSetSpraySize: m_spraySize = value; break;
        case kDoodleSetLineWidth: m_lineWidth = value; break;
        case kDoodleSetEraserWidth: m_eraserWidth = value; break;
        case kDoodleSetShapeFill: m_shapeFillMode = value; break;
        case kDoodleSetTextFill: m_textFillMode = value; break;
        case kDoodleFlipHorizontal: Mirror(true); break;
        case kDoodleFlipVertical: Mirror(false); break;
        case kDoodleStretchHorizontal: Stretch(true); break;
        case kDoodleStretchVertical: Stretch(false); break;
        case kDoodleInvert: {
            // Works on a copy of the client area, because invertPixels would otherwise change the
            // whole layer, including the part outside the window.
            QImage client = m_screen.copy(0, 0, m_clientWidth, m_clientHeight);
            client.invertPixels();
            CopyPixels(m_screen, client, QPoint(0, 0), QPoint(0, 0), client.size());
            SaveUndoSnapshot();
            break;
        }
        case kDoodleClear: Clear(); break;
        case kDoodleRestore:
            if (m_undoCount > 0) Command(kDoodleUndo, 0);
            break;
        case kDoodleSaveAs: m_host->SaveAs(); break;
        case kDoodleCopy: CopyOrCut(false); break;
        case kDoodleCut: CopyOrCut(true); break;
        default: break;
    }
    // Setting a width or style gets here too, so the notice means only that the picture may have
    // changed. A paste without a picture returns earlier and sends none.
    m_host->PictureChanged();
}

// Reads the committed canvas and writes the screen, so anything on the client area not yet
// committed is replaced by the mirrored picture and lost.
void DoodleCanvas::Mirror(bool horizontal)
{
    const QImage client = m_canvas.copy(0, 0, m_clientWidth, m_clientHeight);
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(0, 0, client.mirrored(horizontal, !horizontal));
    // The painter is ended before the snapshot shares the screen's pixels with the canvas.
    dc.end();
    SaveUndoSnapshot();
}

void DoodleCanvas::Stretch(bool horizontal)
{
    const QImage client = m_canvas.copy(0, 0, m_clientWidth, m_clientHeight);
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    dc.fillRect(QRect(0, 0, m_clientWidth, m_clientHeight), Qt::white);
    // The picture keeps its full length in one direction and is squeezed to the middle half of the
    // other, with white around it. For a 400 x 300 client area, the horizontal case draws into 400
    // x 150 at y 75, the vertical one into 200 x 300 at x 100.
    const QRect target = horizontal ? QRect(0, m_clientHeight / 4, m_clientWidth, m_clientHeight / 2)
                                    : QRect(m_clientWidth / 4, 0, m_clientWidth / 2, m_clientHeight);
    dc.drawImage(target, client);
    dc.end();
    SaveUndoSnapshot();
}

// Drops every unfinished object, curve, polygon and text box before whitening, so that none of
// them can be drawn onto the cleared board later. The final snapshot makes clearing undoable.
void DoodleCanvas::Clear()
{
    m_objectState = 0;
    m_curvePhase = 0;
    m_polygon.clear();
    CloseTextBox();
    if (m_tool == kDoodleFloating) m_tool = m_lastChosenTool;
    m_overlay = kNoOverlay;
    LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
    dc.fillRect(QRect(0, 0, m_clientWidth, m_clientHeight), Qt::white);
    dc.end();
    SaveUndoSnapshot();
}

void DoodleCanvas::CopyOrCut(bool cut)
{
    const bool selection = m_tool == kDoodleSelect && m_objectState == 1;
    // A selection's pixels lie at the origin of m_object, wherever m_objectRect places them on the
    // board, so both sources are copied from (0, 0).
    const QSize size = selection ? QSize(m_objectRect.right - m_objectRect.left, m_objectRect.bottom - m_objectRect.top)
                                 : QSize(m_clientWidth, m_clientHeight);
    if (size.width() > 0 && size.height() > 0)
        m_host->PutOnClipboard((selection ? m_object : m_screen).copy(QRect(QPoint(0, 0), size)));
    if (!cut) return;
    if (selection) {
        QPainter(&m_object).fillRect(QRect(QPoint(0, 0), size), Qt::white);
        LayerPainter dc(m_screen, m_clientWidth, m_clientHeight);
        dc.fillRect(QRect(QPoint(m_objectRect.left, m_objectRect.top), size), Qt::white);
        dc.end();
        m_objectState = 0;
    } else {
        Command(kDoodleClear, 0);
    }
    SaveUndoSnapshot();
}

// First settles the active selection or floating picture on the canvas, then takes a snapshot, and
// only then floats the new picture. Undoing the paste therefore returns to the board with the
// earlier object in place.
BOOL DoodleCanvas::PasteBitmap(const QImage& picture, BOOL)
{
    if (m_tool == kDoodleSelect && m_objectState == 1) {
        QPainter dc(&m_canvas);
        // The area in m_textBox is blanked before the object is stamped at m_objectRect; in the
        // other order an overlap would erase part of the object.
        dc.fillRect(QRect(m_textBox.left, m_textBox.top, m_textBox.right - m_textBox.left,
                          m_textBox.bottom - m_textBox.top),
                    Qt::white);
        dc.end();
        CopyPixels(m_canvas, m_object, QPoint(m_objectRect.left, m_objectRect.top), QPoint(0, 0),
                   QSize(m_objectRect.right - m_objectRect.left, m_objectRect.bottom - m_objectRect.top));
        CopyCanvasToScreen();
        m_objectState = 0;
    } else if (m_tool == kDoodleSelect) {
        CopyCanvasToScreen();
    } else if (m_tool == kDoodleFloating && m_objectState == 1) {
        CopyPixels(m_canvas, m_object, QPoint(m_objectRect.left, m_objectRect.top), QPoint(0, 0),
                   QSize(m_objectRect.right - m_objectRect.left, m_objectRect.bottom - m_objectRect.top));
        CopyCanvasToScreen();
        m_objectState = 0;
    }
    SaveUndoSnapshot();
    m_previousTool = m_tool;
    m_tool = kDoodleFloating;

    const int width = picture.width(), height = picture.height();
    if (width < 1 || height < 1 || m_clientWidth < 1 || m_clientHeight < 1) return FALSE;
    int fitWidth = width, fitHeight = height;
    const double rx = static_cast<double>(width) / m_clientWidth;
    const double ry = static_cast<double>(height) / m_clientHeight;
    if (rx > 1.0 || ry > 1.0) {
        // The larger ratio decides, so both sides fit and the proportions stay. A picture of 800 x
        // 300 on a 400 x 300 board has ratios 2 and 1 and becomes 400 x 150.
        if (rx <= ry) {
            fitWidth = static_cast<int>(width / ry);
            fitHeight = m_clientHeight;
        } else {
            fitWidth = m_clientWidth;
            fitHeight = static_cast<int>(height / rx);
        }
    }
    // Truncation can give 0 for a very thin picture: 2000 x 1 on a board 400 wide has a height of
    // 0.2, which is raised to 1.
    fitWidth = std::max(1, fitWidth);
    fitHeight = std::max(1, fitHeight);
    {
        QPainter dc(&m_object);
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        dc.drawImage(QRect(0, 0, fitWidth, fitHeight), picture);
    }
    // The picture goes on the screen but not on the canvas, which stays without it until the
    // object is stamped.
    CopyPixels(m_screen, m_object, QPoint(0, 0), QPoint(0, 0), QSize(fitWidth, fitHeight));
    m_objectRect = m_objectBase = RECT{0, 0, fitWidth, fitHeight};
    m_objectState = 1;
    if (fitWidth < width || fitHeight < height) m_host->PasteShrunk();
    return TRUE;
}

// Only object state 1 is pending. A floating picture is stamped only when the pointer is outside
// it.
void DoodleCanvas::CommitPending()
{
    if (m_objectState != 1 || (m_tool != kDoodleText && m_tool != kDoodleFloating)) return;
    const int entryTool = m_tool;
    const QPoint cursor = m_host->CursorPos();
    if (entryTool == kDoodleText) {
        CommitText(cursor);
    } else if (!Inside(m_objectRect, cursor)) {
        StampObject(false);
        m_tool = m_lastChosenTool;
        m_objectState = -1;
    }
    // The commit may already have switched m_tool, but the release has to be completed under the
    // tool active on entry. That tool is put back for the call and the new one restored
    // afterwards.
    const int current = m_tool;
    m_tool = entryTool;
    DoodleMouse release;
    release.left = true;
    ReleaseCompletion(entryTool, release);
    m_tool = current;
    if (entryTool == kDoodleText) m_objectState = -1;
}

QImage DoodleCanvas::GetPictureBitmap(BOOL wholeBoard) const
{
    if (HasSelection())
        return m_object.copy(0, 0, m_objectRect.right - m_objectRect.left, m_objectRect.bottom - m_objectRect.top);
    if (m_clientWidth < 1 || m_clientHeight < 1) return {};
    if (wholeBoard) return m_screen.copy(0, 0, m_clientWidth, m_clientHeight);
    int minX = m_clientWidth, minY = m_clientHeight, maxX = -1, maxY = -1;
    for (int y = 0; y < m_clientHeight; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_screen.constScanLine(y));
        for (int x = 0; x < m_clientWidth; ++x) {
            // The mask ignores the top byte, so only the colour is compared; even a nearly white
            // pixel counts as drawn.
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return {};
    // The margin stops at the board's edge. A single pixel at (10, 20) gives a 2 x 2 picture from
    // (9, 19), while one at (0, 0) gives 1 x 1.
    const int left = std::max(0, minX - 1), top = std::max(0, minY - 1);
    return m_screen.copy(left, top, maxX + 1 - left, maxY + 1 - top);
}

BOOL DoodleCanvas::WriteBmpFile(const std::string& path) const
{
    if (m_clientWidth < 1 || m_clientHeight < 1) return FALSE;
    HGLOBAL dib = BitmapToDib(m_screen.copy(0, 0, m_clientWidth, m_clientHeight), 24);
    if (dib == nullptr) return FALSE;
    const BOOL saved = SaveDibToBmpFile(dib, path);
    // The memory block belongs to this method and is freed whether or not the file was written.
    GlobalFree(dib);
    return saved;
}

void DoodleCanvas::SetOverlay(int kind, const RECT& rect)
{
    m_overlay = kind;
    m_overlayRect = rect;
}

// Draws with the caller's painter and not on a layer, so the frames stay out of commits and
// exports. The object's frame depends on the tool and object state, not on m_overlay.
void DoodleCanvas::PaintOverlays(QPainter& dc) const
{
    dc.save();
    dc.setClipRect(QRect(0, 0, m_clientWidth, m_clientHeight));
    dc.setBrush(Qt::NoBrush);
    const auto frame = [&dc](const RECT& r, COLORREF color) {
        dc.setPen(MakePen(4, 1, color));
        // A one-pixel outline from drawRect covers one pixel more than the given size, so 1 is
        // taken off: a RECT from 0 to 10 is framed on pixels 0 and 9.
        dc.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    };
    if (m_overlay == kRubberBand) frame(Normalized(m_overlayRect), 0x646464);
    if ((m_tool == kDoodleSelect || m_tool == kDoodleFloating) && m_objectState == 1)
        frame(Clipped(m_objectRect, m_clientWidth, m_clientHeight), 0xFF0000);
    if (m_tool == kDoodleText && m_objectState == 1) m_tracker.Draw(dc);
    dc.restore();
}
