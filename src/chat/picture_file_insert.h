#pragma once
// The picture-file button of the windows that write messages: a picture file chosen by the user goes
// into the input box with a new id (a GIF as an animated picture kept in "SendFace" under that id, any
// other kind the program reads as a still picture, which the peers get as they get a BMP), or, in
// doodle mode, floats on the doodle board.
#include "platform/win_types.h"

class CDoodleBoard;
class CMsgRichEdit;
class CSettings;

// Asks for the file (owner names the dialog's owner); nothing happens when the user cancels, and a file
// that is no picture is refused with a message. The input box takes the focus; with a board the file
// goes onto it instead.
void InsertChosenPictureFile(HWND owner, CMsgRichEdit& input, const CSettings* settings, CDoodleBoard* board = nullptr);
