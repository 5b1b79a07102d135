#pragma once
// The emoticon button of the windows that write messages: the window's picker opens at the button
// with the built-in faces' artwork, and a picked face goes into the input box, or floats on the
// doodle board while the window is in doodle mode.
#include "platform/win_types.h"

#include <functional>
#include <memory>
#include <string>

class CDoodleBoard;
class CFacePickerDlg;
class CMsgRichEdit;
class CSettings;
class QWidget;

// Opens the picker (made on first use, a child of the button's window) above the button. useValue:
// built-in faces travel as their codes (FALSE: as pictures of their face ids). doodleBoard gives the
// window's board while it is in doodle mode, else null.
void OpenFacePicker(std::unique_ptr<CFacePickerDlg>& picker, QWidget& button, CMsgRichEdit& input,
                    CSettings* settings, BOOL useValue, std::function<CDoodleBoard*()> doodleBoard = {});

// Puts the picked face into the input box: a built-in one by its index, a custom one from its picture
// file, whose name must be its id in 8 hex digits, a dot and "gif" or "bmp" (other names put nothing).
// Returns whether the picker may close: the input box takes the focus unless Ctrl is held.
bool InsertPickedFace(CMsgRichEdit& input, const std::string& path, int index, BOOL useValue);

// Floats the picked face on the doodle board as a picture (a custom one only under a name as above).
// Returns whether the picker may close: unless Ctrl is held.
bool FloatPickedFace(CDoodleBoard& board, const std::string& path, int index);
