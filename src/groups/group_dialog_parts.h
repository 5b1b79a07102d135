#pragma once
// What the group rooms' dialogs (new group, information editor, member manager) share: the ids of
// their common controls, password edits, notes, the "提示" box and the group icon.
#include "platform/win_types.h"

#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

enum GroupDialogControl : int {
    kGroupNameEdit = 1049,
    kGroupAdminEdit = 1080,
    kGroupAdminConfirmEdit = 1081,
    kGroupIntroEdit = 1082,
    kGroupNoticeEdit = 1083,
    kGroupOwnerEdit = 1084,
    kGroupOwnerConfirmEdit = 1085,
    kGroupCandidateList = 1093,
    kGroupNumberEdit = 1195,
    kGroupRefreshButton = 1001,
    kGroupCheckAllButton = 1002,
    kGroupCheckNoneButton = 1003,
    kGroupInvertButton = 1004,
};

// A password edit of 15 bytes whose text never shows.
QLineEdit* GroupPasswordEdit(QWidget* dialog, int id);
// A wrapped note.
QLabel* GroupDialogNote(QWidget* dialog, const char* text);
// The information box "提示".
void TellUser(HWND owner, const std::string& text);
// The group icon of the shared head images, or the program's icon while they lack it.
void SetGroupDialogIcon(QWidget& dialog);

// Labelled fields two to a line, then the introduction and the notice across the grid; the next
// free line.
struct LabelledPair {
    const char* leftLabel;
    QWidget* left;
    const char* rightLabel;
    QWidget* right;
};
int AddGroupInfoGrid(QWidget* dialog, QGridLayout* grid, const std::vector<LabelledPair>& pairs,
                     QWidget* introduction, QWidget* notice);
