/*
 * Works out where a file from the old work directory's "tovik" folder would go in the new one, and
 * asks the user whether to move it. MovedFilePath gives the target or an empty string, and
 * OfferFileMove does the asking and copying and returns the path to use from then on.
 */
#include "settingsui/work_folder_move.h"

#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "platform/file_system.h"
#include "platform/message_box.h"

// Each text ends in an open bracket; OfferFileMove adds the path and the closing part.
const MovedFileTexts kChatLogMoveTexts = {
    "由于您更改了工作目录，您是否将聊天记录路径(",
    "您是否复制以前的聊天记录文件(",
    "拷贝聊天记录文件(",
    "您是否删除以前的聊天记录文件(",
    "创建聊天记录文件(",
};
const MovedFileTexts kXmlFileMoveTexts = {
    "由于您更改了工作目录，您是否将xml配置文件记录路径(",
    "您是否复制以前的xml配置文件(",
    "拷贝xml配置文件(",
    "您是否删除以前的xml配置文件(",
    "创建xml配置文件(",
};

namespace {

int Ask(HWND owner, const std::string& question)
{
    return MessageBox(owner, question.c_str(), "提示", MB_YESNO | MB_ICONQUESTION);
}

void Tell(HWND owner, const std::string& text)
{
    MessageBox(owner, text.c_str(), "提示", MB_OK | MB_ICONINFORMATION);
}

bool CopyWholeFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    return ReadWholeFile(from, bytes) && WriteFileAtomically(to, bytes);
}

}  // namespace

std::string MovedFilePath(const std::string& path, const std::string& oldWorkDir, const std::string& newWorkDir)
{
    const std::string newFolder = JoinPathText(newWorkDir, "tovik");
    const std::string newPath = JoinPathText(newFolder, GetPathFileName(path));
    // Only a file directly in the old "tovik" folder moves, and an existing file of the same name
    // is not overwritten.
    if (GetPathFolder(path) != JoinPathText(oldWorkDir, "tovik") || FileExists(newPath)) return {};
    return newPath;
}

std::string OfferFileMove(HWND owner, const MovedFileTexts& texts, const std::string& oldPath,
                          const std::string& newPath)
{
    if (Ask(owner, texts.changeQuestion + oldPath + ")，更改成(" + newPath + ")？") != IDYES) return oldPath;
    if (Ask(owner, texts.copyQuestion + oldPath + ")，到更改后的文件(" + newPath + ")？") != IDYES) {
        // Declining the copy still switches the path, starting with an empty file.
        if (!WriteFileAtomically(newPath, {})) {
            Tell(owner, texts.createFailed + newPath + ")失败");
            return oldPath;
        }
        return newPath;
    }
    if (!CopyWholeFile(oldPath, newPath)) {
        Tell(owner, texts.copyFailed + oldPath + ") 到 " + newPath + " 时失败");
        return oldPath;
    }
    // Asked only after a successful copy, so a failed one leaves the old file in place.
    if (Ask(owner, texts.deleteQuestion + oldPath + ")？") == IDYES) {
        if (ShellDeleteFile(oldPath, FALSE) != 0) Tell(owner, "删除文件失败");
        // A second attempt if the file outlasts the shell's delete.
        if (FileExists(oldPath)) RemovePath(oldPath);
    }
    return newPath;
}
