#pragma once
// Message boxes and questions drawn with Qt's widgets: installed as the presenters of MessageBox and
// AskQuestion (platform/message_box.h) by a program that shows windows. A question's box is not modal.

void InstallWidgetMessageBoxes();
