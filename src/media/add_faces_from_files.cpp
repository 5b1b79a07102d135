/*
 * Adds a list of picture files one by one as custom faces, either chosen in a file dialog or
 * handed in by the caller, and ends with a count of successes and failures.
 */
#include "media/add_faces_from_files.h"

#include "desktop/file_dialog.h"
#include "media/custom_faces.h"
#include "media/face_progress_dlg.h"
#include "platform/message_box.h"

#include <cstdio>

void AddCustomFacesFromFiles(QWidget* parent, const std::string& workFolder)
{
    const std::vector<std::string> paths =
        ChooseOpenFiles(nullptr, true, "BMP,JPG,GIF图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif||");
    AddCustomFacePictures(parent, workFolder, paths);
}

void AddCustomFacePictures(QWidget* parent, const std::string& workFolder, const std::vector<std::string>& paths)
{
    if (paths.empty()) return;
    CFaceProgressDlg progress("增加");
    progress.SetRange(0, static_cast<int>(paths.size()));
    progress.Create(parent);
    // tried counts a file before its outcome is known. If the third of five files fails and the
    // user answers No, tried is 3 and failed is 1, so the summary reports 2 added.
    int tried = 0, failed = 0;
    for (const std::string& path : paths) {
        if (progress.IsCancelled()) break;
        progress.SetPos(++tried);
        // Id 0 asks for a new id; showMessages stays false, so the question below is the only
        // message per failure.
        if (AddCustomFace(workFolder, {0, path})) continue;
        ++failed;
        const std::string question = "增加至自定义表情文件 " + path + " 时出错.是否继续增加其它的表情文件？";
        if (MessageBox(nullptr, question, "增加失败", MB_YESNO | MB_ICONINFORMATION) == IDNO) break;
    }
    progress.DestroyWindow();
    char text[160];
    if (failed == 0)
        std::snprintf(text, sizeof text, "成功增加了 %d 个表情至表情库.", tried);
    else
        std::snprintf(text, sizeof text, "成功增加了 %d 个表情至表情库. %d 个增加失败!", tried - failed, failed);
    MessageBox(nullptr, text, failed == 0 ? "增加成功" : "部分增加成功", MB_OK | MB_ICONINFORMATION);
}
