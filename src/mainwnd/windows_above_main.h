#pragma once
// With the main window always on top, every other window the program opens would sit under it (the
// history viewer's pages, the remote viewer's edge): while one of them is the active window the main
// window gives up its place on top, and it takes the place back once it is active itself or the user
// works in another program. Other programs' windows are never covered by more than the main window.
class QWidget;

// From now on, for as long as the main window lives.
void LetOpenedWindowsAboveMain(QWidget* mainWindow);
