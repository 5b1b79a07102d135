#pragma once
// The doodle board of the chat windows: the window of a DoodleCanvas. It takes the board's command
// message from the tool strip and the owner's menus, the colours from the colour bar, and the mouse and
// keys (Ctrl+V, C, X, S and Z act on the picture, also inside the text box), and it tells the tool strip
// whether undo and redo are possible, the owner that the picture may have changed or that a pasted
// picture was shrunk, and the colour bar which colour the picker took.
#include "controls/doodle_color_bar.h"
#include "controls/doodle_tool_bar.h"
#include "media/doodle_canvas.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

constexpr UINT WM_DOODLE_COMMAND = WM_DOODLE_TOOL;  // DoodleCommand: wParam code, lParam value
constexpr UINT WM_DOODLE_GROWTEXT = 0x1792;         // wParam height increase, lParam width increase
constexpr UINT WM_DOODLE_TEXTFONT = 0x1793;         // wParam QFont*, lParam COLORREF*
constexpr UINT WM_DOODLE_CHANGED = WM_USER + 194;   // to the owner: the picture may have changed
constexpr UINT WM_DOODLE_SHRUNK = WM_USER + 197;    // to the owner: a pasted picture was shrunk

// The editor of the text box: plain text on the board's background colour in the board's text colour,
// with its own menu (undo, cut, copy, paste, clear, select-and-delete all, font).
class CDoodleTextEdit : public QTextEdit {
public:
    explicit CDoodleTextEdit(QWidget* parent);
    void SetTextColor(COLORREF color);
    void SetBackColor(COLORREF color);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyColors();
    COLORREF m_text = 0x000000;
    COLORREF m_back = 0xFFFFFF;
};

class CDoodleBoard : public QWidget, public MessageWindow, public DoodleCanvasHost {
public:
    explicit CDoodleBoard(QWidget* parent = nullptr);
    ~CDoodleBoard() override;

    // The layers at the desktop's size and the text box editor, made at the first call (and the window
    // handle when there is none yet); later calls do nothing.
    void CreateCanvas();
    void SetNotifyWindows(HWND toolStrip, HWND owner);
    void SetPeerWindow(HWND colourBar);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetTool() const { return m_canvas ? m_canvas->GetTool() : kDoodlePencil; }
    const DoodleCanvas* Canvas() const { return m_canvas.get(); }
    BOOL HasSelection() const { return m_canvas && m_canvas->HasSelection(); }
    void SaveUndoSnapshot();
    BOOL PasteBitmap(const QImage& picture, BOOL rememberTool);
    // A picture file (any format the program reads) floated on the board.
    BOOL InsertPictureFile(const std::string& path);
    void CommitPending();
    QImage GetPictureBitmap(BOOL wholeBoard) const;
    CDoodleTextEdit* TextEdit() const { return m_textEdit; }
    // The font dialog of the text box, from its current font and the text colour; the choice goes to
    // the board as WM_DOODLE_TEXTFONT. The owner may put its own dialog (with colours) in place of the
    // plain font dialog.
    using FontChooser = std::function<std::optional<std::pair<QFont, COLORREF>>(QWidget* parent, const QFont& font,
                                                                                COLORREF colour)>;
    void SetFontChooser(FontChooser chooser) { m_chooseFont = std::move(chooser); }
    // Where a paste finds a picture when the clipboard holds no plain image (the chat windows' own
    // format, which the owner reads).
    void SetClipboardReader(std::function<QImage()> reader) { m_readClipboard = std::move(reader); }
    void ChooseTextFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The host of the canvas.
    void UndoRedoChanged(bool undo, bool redo) override;
    void PictureChanged() override;
    void PasteShrunk() override;
    void ColorPicked(bool foreground, COLORREF color) override;
    QImage ClipboardImage() override;
    void PutOnClipboard(const QImage& picture) override;
    void SaveAs() override;
    void ShowTextEditor(const RECT& box, COLORREF text, COLORREF back, const QFont& font) override;
    void MoveTextEditor(const RECT& box) override;
    void HideTextEditor() override;
    QString TextEditorText() override;
    QPoint CursorPos() override;

    // Ctrl+V, C, X, S, Z as board commands; TRUE when the key was one of them.
    bool HandleShortcut(const QKeyEvent& key);
    void OnEditorTextChanged();
    void UpdateCursor(const QPoint& point);
    DoodleMouse MouseOf(const QMouseEvent& event) const;
    void Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    std::unique_ptr<DoodleCanvas> m_canvas;
    CDoodleTextEdit* m_textEdit = nullptr;
    HWND m_hToolStrip = nullptr;
    HWND m_hOwner = nullptr;
    HWND m_hColourBar = nullptr;
    FontChooser m_chooseFont;
    std::function<QImage()> m_readClipboard;
};
