#pragma once
// Widens the main window for a wide folder that opens (see folder_main_width.h), telling the caller
// the width it had and which edge stayed, so that another folder can give that width back.
#include <functional>

class QWidget;

void WidenMainWindowForFolder(QWidget* main, const std::function<void(int width, int side)>& rememberWidth,
                              bool topMost);
