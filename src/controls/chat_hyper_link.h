#pragma once
// The links a one-to-one chat window shows: coloured as the chat text, with a title before the address
// in the tooltip. Opening one takes it out of the chat-link list and records its number in the
// settings' link history; a link that carries a user key opens that user's information instead.
#include "controls/link_label.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

// The chat links offered so far: three lists kept in step.
struct ChatLinkList {
    std::vector<std::string> addresses;
    std::vector<std::string> texts;
    std::vector<DWORD> numbers;

    // Removes the first entry with that address; FALSE when there is none.
    BOOL RemoveAddress(const std::string& address);
};

// What a chat link needs of the program around it.
class ChatLinkHost {
public:
    virtual ChatLinkList& ChatLinks() = 0;
    virtual void ShowUserInfoByKey(const std::string& key) = 0;

protected:
    ~ChatLinkHost() = default;
};

class CSettings;

// Appends "<number>|" to the settings' link history unless it is there already.
void RecordOpenedChatLink(CSettings& settings, int number);

class CChatHyperLink : public LinkLabel {
public:
    static constexpr COLORREF kDefaultLinkColor = 0x933E1E;

    explicit CChatHyperLink(ChatLinkHost* host, QWidget* parent = nullptr);

    void SetUnderline(BOOL underline);

    // The owner sets these before the address.
    std::string m_strUserKey;
    std::string m_strTitle;
    int m_nLinkNo = 0;

protected:
    void OnClicked() override;
    std::string TipText() const override;
    void RefreshColors() override;

private:
    ChatLinkHost* m_pHost;
};
