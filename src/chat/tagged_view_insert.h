#pragma once
// The one inserter of a message view's lines, shared by the one-to-one and the group window: a text in
// a font, its face codes shown as faces and its picture tags as pictures from the source named.
#include "common/chat_font.h"

#include <string>

class CMsgRichEdit;
class CSettings;

// Where the pictures of a shown text's tags come from.
enum TaggedPictureSource {
    kTagPicturesFromInput = 0,      // the window's own input box (its own message)
    kTagPicturesReceived = 1,       // the picture folders, else a placeholder until the picture comes
    kTagPicturesFromMultiChat = 2,  // the multi-person window's input box
    kTagPicturesFromHistory = 3,    // every picture folder, else the not-found picture
};

// Appends text at the end of view. Plain runs take the font (only the effects it has are switched on);
// when the text has no plain run at all, every run goes in as tagged text without a format. Picture
// tags of an unknown source are left out. A view that keeps a tail is cut to it. The view is scrolled to
// its end once the event loop turns.
void AppendTaggedText(CMsgRichEdit& view, const CMsgRichEdit* inputBox, const CSettings* settings,
                      const ChatFont& font, const std::string& text, int source);
