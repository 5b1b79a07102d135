#pragma once
// The message control of the chat windows, the group chat window and the chat-log viewer: rich text
// in which face codes and picture tags of a message body show as pictures (each an embedded object
// carrying its face index or picture id), written back into a body with the ids to send. Return or
// Ctrl+Return raises the parent window's Send command; copy and paste carry the pictures.
#include "platform/win_types.h"

#include <QImage>
#include <QTextEdit>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSettings;
class QMenu;
class UrlHighlighter;
class QMimeData;
class QTimer;

// How long a picture of a message may take to arrive: past the sender's last resend pass and the
// receiver's own time-out for its chunks.
inline constexpr DWORD kPictureWaitMs = 90000;

// Ids of the control's context menu.
enum MsgRichEditCommand : UINT {
    kMenuUndo = 32787,
    kMenuCut = 32788,
    kMenuCopy = 32789,
    kMenuPaste = 32790,
    kMenuClear = 32791,
    kMenuSelectAll = 32792,
    kMenuFont = 32793,
    kMenuShowTyping = 32794,
    kMenuClearAll = 32795,
    kMenuAddToFaces = 32796,
    kMenuSaveAs = 32797,
    kMenuCopyAsPicture = 32798,
};
inline constexpr UINT kSendCommandId = 1024;  // the window's Send button
inline constexpr UINT kFontCommandId = 1026;  // the window's Font button

class CMsgRichEdit : public QTextEdit {
public:
    enum Mode { kInputMode = 0, kViewMode = 1 };  // other values: an input box without the typing item

    explicit CMsgRichEdit(QWidget* parent = nullptr);

    CSettings* m_pSettings = nullptr;
    int m_nMode = kInputMode;
    // The application's copy of the send-key setting (non-zero: Return alone sends); null: Ctrl+Return.
    const int* m_pSendMsgEnter = nullptr;

    // Web and mail addresses in the text show as links while on.
    void SetAutoUrlDetect(BOOL on);

    // Replaces the whole content by the text, which cannot be undone.
    void ClearAndSetText(std::string_view text);
    // A view that keeps only the tail of what it shows: past maxChars characters (and a quarter more,
    // so that the cut, after which the rest is laid out again, comes seldom), whole paragraphs go from
    // the start until maxChars are left. TrimToTail makes the cut; 0 keeps everything.
    void KeepTail(int maxChars);
    void TrimToTail();
    // Inserts GBK text at the caret with every code of either face table shown as its picture; a
    // non-zero value becomes the user value of those pictures. A picture tag shows as the "/<NF>"
    // placeholder carrying its id (callers fill tags themselves).
    void InsertTaggedText(std::string_view text, DWORD value);
    void InsertEmoticon(int index, DWORD value, BOOL stillTable, BOOL useValue);
    // Picture insertions at the caret; what cannot be had shows as "/<NF>" carrying the id.
    void InsertBitmap(const QImage& bitmap, DWORD id);
    void InsertImageFile(const std::string& path, DWORD id);
    void InsertGifFile(const std::string& path, DWORD id);
    void InsertCustomFace(DWORD id);

    QImage FindPicture(DWORD id, BOOL* animated) const;
    // Replace every 20 x 20 placeholder of the id; TRUE when one was replaced. A file is shown animated
    // only when it is a ".gif", else as a still picture.
    BOOL ReplacePicture(DWORD id, const QImage& bitmap);
    BOOL ReplacePictureWithFile(const std::string& path, DWORD id);
    // A picture still on its way ("/<RB>") after kPictureWaitMs shows as missing ("/<NF>"); a timer
    // does this while any waits, and a picture that arrives later still takes the place.
    void MarkOverduePictures();
    // A picture on its way that will not come shows as missing now.
    void ShowPictureLost(DWORD id);

    // The content (or the selection) as a message body without font trailer, and the distinct
    // picture ids of its tags in order of first appearance; returns a copy of body.
    std::string GetBodyText(std::string& body, std::vector<DWORD>& pictureIds, BOOL selectionOnly) const;

    // Clipboard and context menu.
    void CopyWithPictures();
    void PasteWithPictures();
    BOOL CanPasteAny() const;
    BOOL CanSaveSelectedPicture() const;
    BOOL CanCopySelectedAsBitmap() const;
    void OnMenuCommand(UINT id);
    // The context menu as it would show now; each action's data is its command id.
    std::unique_ptr<QMenu> BuildContextMenu();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void InsertPlainText(std::string_view text);
    void InsertMissing(DWORD id);
    BOOL ReplacePlaceholders(DWORD id, const std::function<void()>& insertReplacement);
    void WaitForPicture(DWORD id);
    void ShowMissing(const std::vector<DWORD>& ids);
    void SendToParent(UINT commandId) const;
    bool SelectionHasPicture() const;
    std::string WorkFolder() const;
    // The selection when it is exactly one picture tag: its id and kind.
    bool SelectedPictureTag(DWORD* id, bool* animated) const;
    void PasteClipBlock(const QMimeData* source);
    void SaveSelectedPicture();
    void AddSelectedPictureToFaces();
    void CopySelectedAsBitmap();

    UrlHighlighter* m_pUrlHighlighter = nullptr;  // while URL detection is on
    int m_tailChars = 0;                           // KeepTail's bound
    std::map<DWORD, DWORD> m_waitingPictures;     // picture id -> tick of its "/<RB>"
    QTimer* m_pWaitTimer = nullptr;               // made with the first picture that waits
};
