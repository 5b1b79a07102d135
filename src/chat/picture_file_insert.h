#pragma once
// The picture-file button of the windows that write messages: a BMP, JPG or GIF file chosen by the
// user goes into the input box as a picture with a new id (a GIF kept in "SendFace" under that id).
#include "platform/win_types.h"

class CMsgRichEdit;
class CSettings;

// Asks for the file (owner names the dialog's owner); nothing happens when the user cancels or the
// file is of another kind. The input box takes the focus.
void InsertChosenPictureFile(HWND owner, CMsgRichEdit& input, const CSettings* settings);
