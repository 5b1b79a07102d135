#pragma once
// With the main window always on top, every other window the program opens would open under it (the
// history viewer's pages, the remote viewer's edge): they are kept on top with it, as windows owned by
// a topmost window are.
class QWidget;

// From now on each window of the program that shows, but the main window itself and the menus and
// tips that lie above everything anyway, takes the always-on-top hint of the main window.
void KeepOpenedWindowsAboveMain(QWidget* mainWindow);
