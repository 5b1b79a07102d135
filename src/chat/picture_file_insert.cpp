#include "chat/picture_file_insert.h"

#include "chat/msg_rich_edit.h"
#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/random_id.h"
#include "common/string_helpers.h"
#include "desktop/file_dialog.h"

void InsertChosenPictureFile(HWND owner, CMsgRichEdit& input, const CSettings* settings)
{
    const std::optional<std::string> path =
        ChooseOpenFile(owner, {"", "", "BMP,JPG,GIF图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif||"});
    if (!path) return;
    const std::string extension = MakeLowerAscii(GetPathExtension(*path));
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
