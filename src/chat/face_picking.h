#pragma once
// The emoticon button of the windows that write messages: the window's picker opens at the button
// with the built-in faces' artwork, and a picked face goes into the input box.
#include "platform/win_types.h"

#include <memory>
#include <string>

class CFacePickerDlg;
class CMsgRichEdit;
class CSettings;
class QWidget;

// Opens the picker (made on first use, a child of the button's window) above the button. useValue:
// built-in faces travel as their codes (FALSE: as pictures of their face ids).
void OpenFacePicker(std::unique_ptr<CFacePickerDlg>& picker, QWidget& button, CMsgRichEdit& input,
                    CSettings* settings, BOOL useValue);

// Puts the picked face into the input box: a built-in one by its index, a custom one from its picture
// file, whose name must be its id in 8 hex digits, a dot and "gif" or "bmp" (other names put nothing).
// Returns whether the picker may close: the input box takes the focus unless Ctrl is held.
bool InsertPickedFace(CMsgRichEdit& input, const std::string& path, int index, BOOL useValue);
