#pragma once
// The web link of the help dialog and the search results: a click opens the address with the
// desktop's handler and marks the link visited; when it cannot be opened the user hears a beep and
// reads why.
#include "controls/link_label.h"

#include <string>

// The explanation of an open result of 32 or less.
std::string HyperLinkErrorText(int result);

// Opens the address in the browser; when that fails, beeps and tells the user why in a message box
// owned by owner's window, also when the desktop reports later that nothing opened it. True when the
// browser was started.
bool OpenLinkOrExplain(QWidget* owner, const std::string& address);

class CHyperLink : public LinkLabel {
public:
    explicit CHyperLink(QWidget* parent = nullptr);

    void SetVisited(BOOL visited);
    void SetAutoSize(BOOL autoSize);
    void SetOpaque(BOOL opaque) { m_bOpaque = opaque; }

protected:
    void OnClicked() override;
};
