#pragma once
// The doodle board's picture without its window: the layers (the screen the tools draw on, the
// committed canvas, three undo and three redo levels, the object layer of a lifted selection or a
// pasted picture), the fifteen tools driven by press, move, release and double click, the text box,
// the board commands 1 to 37 and the export of the drawing. What needs the window (clipboard, the
// text box's editor, the save dialog, the notices to the owner and the bars) goes through the host.
#include "controls/rect_tracker.h"
#include "platform/win_types.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <random>
#include <string>
#include <vector>

class QPainter;

enum DoodleTool : int {
    kDoodleSelect = 1,
    kDoodleEraser = 2,
    kDoodleFill = 3,
    kDoodlePicker = 4,
    kDoodleBrush = 5,
    kDoodlePencil = 6,
    kDoodleText = 7,
    kDoodleSpray = 8,
    kDoodleCurve = 9,
    kDoodleLine = 10,
    kDoodleArrow = 11,
    kDoodleRectangle = 12,
    kDoodlePolygon = 13,
    kDoodleEllipse = 14,
    kDoodleRoundRect = 15,
    kDoodleFloating = 16,  // a pasted picture; never chosen from the tool strip
};

// The board's command codes (wParam of DoodleCommand); 1 to 15 choose a tool.
enum DoodleCode : int {
    kDoodlePaste = 16,
    kDoodleUndo = 17,
    kDoodleRedo = 18,
    kDoodleSetPencilStyle = 19,
    kDoodleSetLineStyle = 20,
    kDoodleSetBrushWidth = 21,
    kDoodleSetBrushStyle = 22,
    kDoodleSetSpraySize = 23,
    kDoodleSetLineWidth = 24,
    kDoodleSetEraserWidth = 25,
    kDoodleSetShapeFill = 26,
    kDoodleSetTextFill = 27,
    kDoodleFlipHorizontal = 28,
    kDoodleFlipVertical = 29,
    kDoodleStretchHorizontal = 30,
    kDoodleStretchVertical = 31,
    kDoodleInvert = 32,
    kDoodleClear = 33,
    kDoodleRestore = 34,
    kDoodleSaveAs = 35,
    kDoodleCopy = 36,
    kDoodleCut = 37,
};

// One mouse message: the point in the board's client area and the held buttons and Ctrl.
struct DoodleMouse {
    QPoint point;
    bool left = false;
    bool right = false;
    bool ctrl = false;
};

// What the board's window does for its picture. The defaults do nothing, as a board without window.
class DoodleCanvasHost {
public:
    virtual ~DoodleCanvasHost() = default;
    virtual void UndoRedoChanged(bool /*undo*/, bool /*redo*/) {}
    virtual void PictureChanged() {}
    virtual void PasteShrunk() {}
    // The colour picker (or the text font's colour) set the board's foreground or background colour.
    virtual void ColorPicked(bool /*foreground*/, COLORREF) {}
    virtual QImage ClipboardImage() { return {}; }
    virtual void PutOnClipboard(const QImage&) {}
    virtual void SaveAs() {}
    // The text box's editor: shown over the box with the colours and font, moved with it, hidden and
    // emptied when the text is committed or dropped; its text with "\n" between lines.
    virtual void ShowTextEditor(const RECT&, COLORREF /*text*/, COLORREF /*back*/, const QFont&) {}
    virtual void MoveTextEditor(const RECT&) {}
    virtual void HideTextEditor() {}
    virtual QString TextEditorText() { return {}; }
    // The mouse pointer in client coordinates, where a commit before sending is judged.
    virtual QPoint CursorPos() { return {-1, -1}; }
};

class DoodleCanvas {
public:
    static constexpr int kLevels = 3;

    // Every layer is a white picture of width x height (the screen's size); the client area, where
    // the tools draw, is set by the window and never exceeds it.
    DoodleCanvas(int width, int height, DoodleCanvasHost* host = nullptr);

    void SetHost(DoodleCanvasHost* host) { m_host = host ? host : &m_noHost; }
    void SetClientSize(int width, int height);
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }

    // The picture the window shows (the screen layer) and what it draws over it.
    const QImage& Screen() const { return m_screen; }
    const QImage& Committed() const { return m_canvas; }
    void PaintOverlays(QPainter& dc) const;

    // The command message; codes outside 1 to 37 change nothing but still report a possible change.
    void Command(int code, int value);
    void SetForeColor(COLORREF color);
    void SetBackColor(COLORREF color);
    COLORREF ForeColor() const { return m_foreColor; }
    COLORREF BackColor() const { return m_backColor; }

    void OnMouseDown(const DoodleMouse& mouse);
    void OnMouseMove(const DoodleMouse& mouse);
    void OnMouseUp(const DoodleMouse& mouse);
    void OnLButtonDblClk(const DoodleMouse& mouse);

    int GetTool() const { return m_tool; }
    int GetPencilStyle() const { return m_pencilStyle; }
    int GetLineStyle() const { return m_lineStyle; }
    int GetBrushWidth() const { return m_brushWidth; }
    int GetBrushStyle() const { return m_brushStyle; }
    int GetSpraySize() const { return m_spraySize; }
    int GetLineWidth() const { return m_lineWidth; }
    int GetEraserWidth() const { return m_eraserWidth; }
    int GetShapeFillMode() const { return m_shapeFillMode; }
    int GetTextFillMode() const { return m_textFillMode; }
    int UndoCount() const { return m_undoCount; }
    int RedoCount() const { return m_redoCount; }
    int ObjectState() const { return m_objectState; }
    RECT ObjectRect() const { return m_objectRect; }
    RECT TextBox() const { return m_textBox; }
    const CRectTracker& Tracker() const { return m_tracker; }
    BOOL HasSelection() const;

    // Commits the screen: the canvas goes onto the undo levels and takes the screen's picture.
    void SaveUndoSnapshot();
    // Floats a copy of the picture on the board, shrunk to the client area when larger. FALSE for a
    // picture without pixels or a board without client area (after committing what was active).
    BOOL PasteBitmap(const QImage& picture, BOOL rememberTool);
    // Commits a text box or a floating picture before sending.
    void CommitPending();
    // The drawing to send: the selection, the whole client area, or the drawn pixels with a margin of
    // one pixel on the left and at the top; a null picture when nothing is drawn.
    QImage GetPictureBitmap(BOOL wholeBoard) const;
    // The client area of the screen as a 24-bit BMP file.
    BOOL WriteBmpFile(const std::string& path) const;

    // The text box: grows by dh and dw within the client area; the font and its colour chosen for it.
    void OnGrowTextBox(int dh, int dw);
    void OnTextFont(const QFont& font, COLORREF color);
    const QFont& TextFont() const { return m_textFont; }
    // The width and line height of "a" in the text font.
    QSize CharSize() const;
    // The editor's text changed: one more line when the last line reaches the box's right edge (less two
    // characters) and the next would not fit, or the lines no longer fit.
    void OnTextChanged(int lineCount, int lastLineWidth, int lastLineHeight);

    // Arrow geometry, also used by the tests.
    static double LineAngle(double x1, double y1, double x2, double y2);
    static void CalcArrowHead(int x1, int y1, int x2, int y2, POINT* barb1, POINT* barb2);

private:
    // The tools (doodle_tools.cpp).
    void PressAction(const DoodleMouse& mouse);
    void MoveAction(const DoodleMouse& mouse);
    void ReleaseCompletion(int tool, const DoodleMouse& mouse);
    void CommitActiveObject(const DoodleMouse& mouse);
    void StampObject(bool liftedSelection);
    void MoveObject(const QPoint& cursor, bool liftedSelection);
    void FinishSelection(const QPoint& point);
    void EndObjectDrag(const QPoint& point);
    void CurvePress(const QPoint& point);
    void CurveMove(const QPoint& point, COLORREF c1);
    void CurveRelease(const QPoint& point, COLORREF c1);
    void DrawCurve(COLORREF c1);
    void PolygonRelease(const DoodleMouse& mouse);
    void ClosePolygon(bool ctrl);
    void DrawPolyline(const QPoint& to);
    void FloodFill(const QPoint& point, COLORREF color);
    void Pick(const DoodleMouse& mouse);
    void SprayBurst(const QPoint& point, COLORREF c1, bool ctrl);
    void DrawStrokeTo(const QPoint& point, int style, int width, COLORREF color);
    void DrawShape(int tool, const QPoint& a, const QPoint& b, int mode, COLORREF c1, COLORREF c2, bool ctrl);
    void DrawArrow(const QPoint& from, const QPoint& to, COLORREF c1);

    // The text box (doodle_text_box.cpp).
    void TextPress(const DoodleMouse& mouse);
    void TextMove(const DoodleMouse& mouse);
    void TextRelease(const DoodleMouse& mouse);
    void CommitText(const QPoint& cursor);
    void ResizeTextBox(const QPoint& cursor);
    void CloseTextBox();

    // Layers and commands (doodle_canvas.cpp).
    void Undo();
    void Redo();
    void Paste();
    void CopyOrCut(bool cut);
    void Clear();
    void Mirror(bool horizontal);
    void Stretch(bool horizontal);
    void CopyCanvasToScreen() { m_screen = m_canvas; }
    RECT ClientRect() const { return {0, 0, m_clientWidth, m_clientHeight}; }
    void SetOverlay(int kind, const RECT& rect);

    DoodleCanvasHost m_noHost;
    DoodleCanvasHost* m_host;
    int m_width, m_height;
    int m_clientWidth, m_clientHeight;
    COLORREF m_foreColor = 0x000000;
    COLORREF m_backColor = 0xFFFFFF;
    QImage m_screen, m_canvas, m_object;
    QImage m_undo[kLevels], m_redo[kLevels];
    int m_undoCount = 0, m_redoCount = 0;

    RECT m_textBox{};
    RECT m_objectRect{};
    RECT m_objectBase{};
    int m_objectState = 0;
    int m_trackerHit = -1;
    CRectTracker m_tracker{RECT{-1, -1, -1, -1}, CRectTracker::resizeOutside | CRectTracker::dottedLine};
    int m_tool = kDoodlePencil, m_previousTool = kDoodlePencil, m_lastChosenTool = kDoodlePencil;
    int m_pencilStyle = 0, m_lineStyle = 0, m_brushWidth = 3, m_brushStyle = 0, m_spraySize = 5;
    int m_lineWidth = 1, m_eraserWidth = 4, m_shapeFillMode = 1, m_textFillMode = 1;
    QPoint m_stroke;
    int m_curvePhase = 0;
    QPoint m_curve[4];
    std::vector<QPoint> m_polygon;
    QFont m_textFont;
    bool m_rightButton = false;  // the button of the press being followed
    std::minstd_rand m_random;

    // What the window draws over the screen: a grey rubber band or the blue frame of an object.
    enum OverlayKind { kNoOverlay = 0, kRubberBand = 1, kObjectFrame = 2 };
    int m_overlay = kNoOverlay;
    RECT m_overlayRect{};
};
