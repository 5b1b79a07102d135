#pragma once
// The popup in which the user picks an emoticon for a message: a grid of 16 x 8 cells of 20 x 20
// thumbnails, page 1 starting with the 96 built-in faces and going on with the custom faces of
// face.xml, later pages holding 128 custom faces each. An animated preview shows the face under the
// mouse; the strip along the bottom opens the face manager, adds faces from files and turns pages.
// Mouse and keyboard both work: arrows move the frame, Return picks, Page Up/Down turn pages, Escape
// closes. Each chat window owns one picker and hears the choice through its callback.
#include "platform/win_types.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CGifPictureCtrl;
class CSettings;

// A built-in face comes as an empty path and its index 0 to 95, a custom face as the full path of its
// picture and -1.
using FacePickedCallback = std::function<void(const std::string& picturePath, int builtinIndex)>;

// The built-in faces as the owner draws them: the still 20 x 20 image and the GIF file bytes of index i.
struct BuiltinFaceArt {
    std::function<QImage(int)> still;
    std::function<std::string(int)> gif;
};

inline constexpr int kBuiltinPickerFaces = 96;

class CFacePickerDlg : public QWidget {
public:
    explicit CFacePickerDlg(QWidget* parent = nullptr);
    ~CFacePickerDlg() override;

    BuiltinFaceArt m_art;
    const CSettings* m_pSettings = nullptr;
    FacePickedCallback m_callback;

    // Brings the picker up to date with face.xml (made when missing); nothing changes while the file
    // keeps its time.
    void LoadFaces();
    // Places the popup above the button (inside the work area) and shows it.
    void PopupAt(const QRect& buttonScreenRect);

    int Page() const { return m_page; }
    int PageCount() const { return m_pageCount; }
    int Hover() const { return m_hover; }
    const std::vector<DWORD>& Ids() const { return m_ids; }
    const QImage& BackBuffer() const { return m_backBuffer; }
    std::string GetHoveredFacePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::string FaceFolder() const;
    void EnsureBuiltinFaceFiles();
    void ReadFaces(const std::string& xml);
    void RebuildPage();
    QImage CustomThumbnail(DWORD id) const;
    void HoverAt(int index);
    int CustomPosition(int cell) const;
    bool HoveringBuiltin() const;
    void LoadPreview();
    void PickHovered();
    void TurnPage(int delta);
    void ShowFaceMenu(const QPoint& globalPos);
    void DeleteHoveredFace();
    void AddFacesFromFiles();
    void OpenManager();
    QString TipOf(int cell) const;

    CGifPictureCtrl* m_preview = nullptr;
    QImage m_backBuffer;
    int m_hover = -1;
    int m_pageCount = 1;
    int m_page = 1;
    int m_imageCount = 0;
    std::string m_root;
    std::map<DWORD, std::string> m_picturePath, m_thumbName, m_tipText;
    std::vector<DWORD> m_ids;
    std::int64_t m_xmlTime = -1;  // seconds; -1: not read yet
};
