#pragma once
// A message to several recipients that the engine sends through a send job of its own, which resends
// it to the silent ones and waits for their receipts.
#include "platform/win_types.h"

#include <string>
#include <vector>

class PictureSource;

struct SendJobOrder {
    std::string text;
    std::vector<std::string> filePaths;  // offered with the message
    BOOL several = FALSE;                // the message names itself as one to several
    BOOL fromPlugin = FALSE;
    std::string sealedGist;  // what the line telling of a sealed message's read notice names it by
    // The message's pictures, sent after its text when a source is given.
    std::vector<DWORD> pictureIds;
    PictureSource* pictures = nullptr;
};
