/*
 * Answers the engine's calls with fixed values and keeps what they pass in public members, which a
 * test reads afterwards. Lists and counters grow with each call, while the button states, share
 * request, share password and resend period hold only the latest value. Nothing here resets them,
 * so a test that checks a single step clears them first or compares with the earlier state.
 */
#pragma once
// A chat window as the engine's request handlers see it: it records notices, button captions, repaints
// and activations, and holds a window handle so that questions are owned by it.
#include "net/chat_endpoint.h"
#include "net/message_send_passes.h"

#include <map>
#include <string>
#include <vector>

class FakeChatEndpoint : public ChatEndpoint {
public:
    BOOL IsInitialized() const override { return TRUE; }
    void Attach(const ChatEngineContext&) override {}
    void TakeReceivedMessage(const MsgPacket*) override {}
    void DumpReceivedMessage() const override {}
    BOOL ShowRecvMessage(const MsgPacket*, BOOL, BOOL) override { return TRUE; }
    BOOL ShowAndActivate(BOOL) override
    {
        // The argument is dropped: showing and bringing to the front both add one, so the count
        // cannot tell them apart.
        ++activations;
        return TRUE;
    }
    BOOL IsShown() const override { return TRUE; }
    void AddNoticeLine(const std::string& text, BOOL, COLORREF colour) override
    {
        // Both lists grow together, so colours[i] is the colour of notices[i]; clear them together
        // to keep that.
        notices.push_back(text);
        colours.push_back(colour);
    }
    BOOL OnDeliveryConfirmed(const MsgPacket*, DWORD) override { return FALSE; }
    MessageSendPasses& SendPasses() override { return passes; }
    HWND EndpointWindow() const override { return window; }
    void SetRequestButton(RequestButton button, const std::string& caption, BOOL enabled) override
    {
        // Replaces the button's earlier state; a button never set has no entry.
        buttons[button] = {caption, enabled};
    }

    void ShowRemoteProgress(BOOL on) override { progress.push_back(on); }
    void RefreshPeer() override { ++refreshes; }
    void SendLatestVersion(const std::string& text) override { programOffers.push_back(text); }
    void OfferRequestedFiles(const RequestedShareOffer& request) override { shareOffers.push_back(request); }
    void SetShareRequest(DWORD request) override { shareRequest = request; }
    DWORD ShareRequest() const override { return shareRequest; }
    void SetSharePassword(const std::string& scrambled) override { sharePassword = scrambled; }
    std::string SharePassword() const override { return sharePassword; }
    // Starts no timer, so a test has to trigger any resend itself.
    void StartSharePasswordResend(UINT period) override { resendPeriod = period; }

    struct Button {
        std::string caption;
        BOOL enabled = TRUE;
    };
    std::vector<std::string> notices;
    std::vector<std::string> programOffers;
    std::vector<RequestedShareOffer> shareOffers;
    std::vector<COLORREF> colours;
    std::vector<BOOL> progress;  // each start (TRUE) and end (FALSE) of the assistance dots
    std::map<RequestButton, Button> buttons;
    int activations = 0;
    int refreshes = 0;
    DWORD shareRequest = 0;
    std::string sharePassword;
    UINT resendPeriod = 0;
    // A made-up non-null value with no window created for it here, fit for comparing handles.
    HWND window = reinterpret_cast<HWND>(0x77);
    MessageSendPasses passes;
};
