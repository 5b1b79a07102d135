#pragma once
// What changing the work directory does to the files that live in its data folder: the chat log and
// the XML settings file may follow it into the new folder, as the user answers. No widgets: the
// questions are message boxes, which tests answer with a script.
#include "platform/win_types.h"

#include <string>

// The texts of one kind of file: "聊天记录" or "xml配置文件".
struct MovedFileTexts {
    const char* changeQuestion;  // "由于您更改了工作目录，您是否将…路径("
    const char* copyQuestion;    // "您是否复制以前的…("
    const char* copyFailed;      // "拷贝…("
    const char* deleteQuestion;  // "您是否删除以前的…("
    const char* createFailed;    // "创建…(", closed by ")失败"
};
extern const MovedFileTexts kChatLogMoveTexts;
extern const MovedFileTexts kXmlFileMoveTexts;

// The file's path in the new work directory's data folder, when the move is to be offered: the file
// lies in the old work directory's data folder and nothing lies at the new path yet. Empty otherwise.
std::string MovedFilePath(const std::string& path, const std::string& oldWorkDir, const std::string& newWorkDir);

// Asks whether the file follows the work directory, then whether its content is copied (else a new
// empty file is made) and whether the old file goes to the trash. The path the settings keep: the new
// one, or the old one when the user said no or a copy or create failed (each failure is told).
std::string OfferFileMove(HWND owner, const MovedFileTexts& texts, const std::string& oldPath,
                          const std::string& newPath);
