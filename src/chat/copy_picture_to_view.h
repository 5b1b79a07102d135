#pragma once
// Copies a picture that a message shows from the box it was written in into the view that shows the
// message: both chat windows and the group window use it for their own messages.
#include "platform/win_types.h"

class CMsgRichEdit;

// A still picture goes in as a copy of its bitmap, an animated one from the picture folders by its id;
// a picture that from does not hold is not inserted.
void CopyPictureToView(const CMsgRichEdit* from, CMsgRichEdit* to, DWORD picId);
