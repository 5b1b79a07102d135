#pragma once
// Message boxes drawn with Qt's widgets: installed as the presenter of MessageBox (platform/message_box.h)
// by a program that shows windows.

void InstallWidgetMessageBoxes();
