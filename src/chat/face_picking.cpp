/*
 * Connects the face picker to the place where a picked face lands. Each pick runs the callback set
 * at opening, which chooses the board or the input box; both routes treat a low index as a
 * built-in face and otherwise judge the file by its name. Their result decides whether the picker
 * hides.
 */
#include "chat/face_picking.h"

#include "chat/face_artwork.h"
#include "chat/msg_rich_edit.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "media/doodle_board.h"
#include "media/face_picker_dlg.h"

#include <QGuiApplication>

#include <cctype>

namespace {

// The id of a custom face's file name "%08x.gif" or "%08x.bmp"; 0 for another name.
DWORD CustomFaceId(const std::string& name, std::string& extension)
{
    // The length check comes first so that name[8] exists. "0000001f.GIF" gives id 31 and
    // extension "gif"; the callers check the extension. Eight hex digits fit in a DWORD, so stoul
    // cannot throw here.
    if (name.size() != 12 || name[8] != '.') return 0;
    for (int i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return 0;
    extension = MakeLowerAscii(name.substr(9));
    return static_cast<DWORD>(std::stoul(name.substr(0, 8), nullptr, 16));
}

}  // namespace

bool FloatPickedFace(CDoodleBoard& board, const std::string& path, int index)
{
    if (index >= 0 && index < kBuiltinPickerFaces) {
        board.PasteBitmap(StillFaceImage(index), TRUE);
    } else {
        std::string extension;
        const DWORD id = CustomFaceId(std::string(TrimWhiteSpace(GetPathFileName(path))), extension);
        if (id != 0 && (extension == "gif" || extension == "bmp")) board.InsertPictureFile(path);
    }
    return !(QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

bool InsertPickedFace(CMsgRichEdit& input, const std::string& path, int index, BOOL useValue)
{
    if (index >= 0 && index < kBuiltinPickerFaces) {
        input.InsertEmoticon(index, 0, FALSE, useValue);
    } else {
        std::string extension;
        const std::string name(TrimWhiteSpace(GetPathFileName(path)));
        const DWORD id = CustomFaceId(name, extension);
        if (id != 0 && extension == "gif") input.InsertGifFile(path, id);
        else if (id != 0 && extension == "bmp") input.InsertImageFile(path, id);
    }
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) return false;
    input.setFocus();
    return true;
}

void OpenFacePicker(std::unique_ptr<CFacePickerDlg>& picker, QWidget& button, CMsgRichEdit& input,
                    CSettings* settings, BOOL useValue, std::function<CDoodleBoard*()> doodleBoard)
{
    if (!picker) {
        picker = std::make_unique<CFacePickerDlg>(button.window());
        picker->m_art = {StillFaceImage, AnimatedFaceGif};
    }
    // Redone at every opening, since the picker is reused.
    picker->m_pSettings = settings;
    picker->LoadFaces();
    CFacePickerDlg* shown = picker.get();
    // The board is asked for at each pick, so a mode change while the picker is open counts. The
    // input box is held by reference and must outlive the picker's use of this callback.
    picker->m_callback = [shown, &input, useValue, doodleBoard](const std::string& path, int index) {
        CDoodleBoard* board = doodleBoard ? doodleBoard() : nullptr;
        if (board != nullptr ? FloatPickedFace(*board, path, index) : InsertPickedFace(input, path, index, useValue))
            shown->hide();
    };
    picker->PopupAt(QRect(button.mapToGlobal(QPoint(0, 0)), button.size()));
}
