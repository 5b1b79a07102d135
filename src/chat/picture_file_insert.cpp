#include "chat/picture_file_insert.h"

#include "chat/msg_rich_edit.h"
#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/random_id.h"
#include "common/string_helpers.h"
#include "desktop/file_dialog.h"
#include "media/doodle_board.h"

void InsertChosenPictureFile(HWND owner, CMsgRichEdit& input, const CSettings* settings, CDoodleBoard* board)
{
    const std::optional<std::string> path =
        ChooseOpenFile(owner, {"", "", "BMP,JPG,GIF图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif||"});
    if (!path) return;
    const std::string extension = MakeLowerAscii(GetPathExtension(*path));
    if (board != nullptr) {
        // The hidden input box would lose it: the drawing takes the box's place when sent.
        if (extension == "gif" || extension == "bmp" || extension == "jpg") board->InsertPictureFile(*path);
        return;
    }
    DWORD id = MakeRandomId();
    if (extension == "gif") {
        const std::string work = PictureWorkFolder(settings);
        while (StorePictureFile(work, *path, id, "gif", kSendFaceFolder) == 2) id = MakeRandomId();
        input.InsertGifFile(*path, id);
    } else if (extension == "bmp") {
        input.InsertImageFile(*path, id);
    } else if (extension == "jpg") {
        input.InsertBitmap(LoadJpegFile(*path), id);
    }
    input.setFocus();
}
