#include "chat/picture_file_insert.h"

#include "chat/msg_rich_edit.h"
#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/random_id.h"
#include "common/string_helpers.h"
#include "desktop/file_dialog.h"
#include "media/doodle_board.h"
#include "platform/message_box.h"

namespace {

// Every picture the program reads first (a PNG is as common as the rest), then the three kinds the
// peers' programs know and the others, which go as still pictures.
std::string PictureFileFilter()
{
    const std::string known = "*.bmp;*.jpg;*.jpeg;*.gif";
    const std::string others = OtherPictureFilePatterns();
    const std::string all = others.empty() ? known : known + ";" + others;
    std::string filter = "图片文件(" + all + ")|" + all + "|BMP,JPG,GIF图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif|";
    if (!others.empty()) filter += "其它图片文件(" + others + ")|" + others + "|";
    return filter + "|";
}

}  // namespace

void InsertChosenPictureFile(HWND owner, CMsgRichEdit& input, const CSettings* settings, CDoodleBoard* board)
{
    const std::optional<std::string> path = ChooseOpenFile(owner, {"", "", PictureFileFilter()});
    if (!path) return;
    const auto refuse = [&] {
        MessageBox(owner, "所选文件不是程序能读的图片:\r\n" + *path, "提示", MB_OK | MB_ICONINFORMATION);
    };
    if (board != nullptr) {
        // The hidden input box would lose it: the drawing takes the box's place when sent.
        if (!board->InsertPictureFile(*path)) refuse();
        return;
    }
    DWORD id = MakeRandomId();
    if (MakeLowerAscii(GetPathExtension(*path)) == "gif") {
        const std::string work = PictureWorkFolder(settings);
        while (StorePictureFile(work, *path, id, "gif", kSendFaceFolder) == 2) id = MakeRandomId();
        input.InsertGifFile(*path, id);
    } else {
        const QImage still = LoadStillPictureFile(*path);
        if (still.isNull()) return refuse();
        input.InsertBitmap(still, id);
    }
    input.setFocus();
}
