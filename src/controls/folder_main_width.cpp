/*
 * Widens the window's rectangle to kFolderMainWidth by moving one side edge; top and bottom pass
 * through unchanged.
 */
#include "controls/folder_main_width.h"

RECT WidenedMainRect(const RECT& window, int desktopRight, int* side)
{
    RECT rect = window;
    // A left edge of 1000 on a desktop ending at 1280 would reach 1316, so the right edge is held
    // instead.
    if (window.left + kFolderMainWidth <= desktopRight) {
        rect.right = rect.left + kFolderMainWidth;
        *side = 1;
    } else {
        rect.left = rect.right - kFolderMainWidth;
        *side = 0;
    }
    return rect;
}
