#pragma once
// The picture-file button of the windows that write messages: a BMP, JPG or GIF file chosen by the
// user goes into the input box as a picture with a new id (a GIF kept in "SendFace" under that id), or,
// in doodle mode, floats on the doodle board.
#include "platform/win_types.h"

class CDoodleBoard;
class CMsgRichEdit;
class CSettings;

// Asks for the file (owner names the dialog's owner); nothing happens when the user cancels or the
// file is of another kind. The input box takes the focus; with a board the file goes onto it instead.
void InsertChosenPictureFile(HWND owner, CMsgRichEdit& input, const CSettings* settings, CDoodleBoard* board = nullptr);
