#pragma once
// The program's look that does not come from the settings: two default colours and the shared list
// of small pictures (the chat windows' tool-button images), all from the program's own artwork. The
// application holds one, loaded once at start; the skin name does not change what is loaded.
#include "controls/image_list.h"
#include "platform/win_types.h"

#include <string>

class CSkin {
public:
    virtual ~CSkin() = default;

    BOOL Load(const std::string& skinName);

    COLORREF m_color1 = 0;
    COLORREF m_color2 = 0;  // the chat windows' button face while they have no settings
    // 16 x 16 images cut from bitmap resource 152, its pure red transparent.
    ImageList m_smallImages;
};
