// The shell makes the engine's companions for every buddy panel and registers them, with its group
// rules, as the engine's handlers; they go with the panel (after its engine closed) or with the shell.
#include "app/engine_companions.h"

#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "groups/group_commands.h"
#include "mainwnd/buddy_panel_links.h"
#include "media/picture_receiver.h"
#include "support/panel_without_engine.h"
#include "transfer/file_server.h"
#include "transfer/voice_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Slots = std::vector<std::pair<std::string, const void*>>;

// Every handler the engine hands over to, and the share manager its chat windows get: a companion the
// shell forgot to register shows as a null here.
Slots HandlerSlots(const CMsgEngine& engine)
{
    const EngineHandlers& handlers = engine.m_handlers;
    return {{"transfers", handlers.transfers},
            {"groups", handlers.groups},
            {"media", handlers.media},
            {"voice", handlers.voice},
            {"plugins", handlers.plugins},
            {"assistance", handlers.assistance},
            {"share manager", engine.m_pFileShareManager}};
}

TEST(EngineCompanions, EveryHandlerIsRegisteredWhileTheShellHoldsThePanel)
{
    auto app = std::make_unique<CMessengerApp>();
    auto panel = std::make_unique<PanelWithoutEngine>();
    for (const auto& [name, slot] : HandlerSlots(*panel))
        EXPECT_NE(slot, nullptr) << name;
    EngineCompanions* companions = app->CompanionsOf(*panel);
    ASSERT_NE(companions, nullptr);
    EXPECT_EQ(panel->m_handlers.transfers, &companions->FileServer());
    EXPECT_EQ(panel->m_pFileShareManager, &companions->FileServer().Shares());
    EXPECT_EQ(panel->m_handlers.media, &companions->PictureReceiver());
    EXPECT_EQ(panel->m_handlers.voice, &companions->VoiceCalls());
    EXPECT_EQ(panel->m_handlers.groups, app->GroupCommandsOf(*panel));
    {
        // Chat windows are given the panel's share manager; without one they never count as initialised.
        CChatDlg chat;
        chat.Attach(panel->ChatContext());
        EXPECT_TRUE(chat.IsInitialized());
    }

    // The panel goes first: what its engine holds once the shell heard of it is recorded.
    BuddyPanelLinks links = GetBuddyPanelLinks();
    Slots afterGoing;
    links.going = [going = links.going, &afterGoing](CBuddyPanelDlg& gone) {
        going(gone);
        afterGoing = HandlerSlots(gone);
    };
    RegisterBuddyPanelLinks(std::move(links));
    panel.reset();
    ASSERT_FALSE(afterGoing.empty());
    for (const auto& [name, slot] : afterGoing)
        EXPECT_EQ(slot, nullptr) << name;

    // The shell goes first: the panel it leaves behind has no handlers left.
    panel = std::make_unique<PanelWithoutEngine>();
    ASSERT_NE(app->CompanionsOf(*panel), nullptr);
    app.reset();
    for (const auto& [name, slot] : HandlerSlots(*panel))
        EXPECT_EQ(slot, nullptr) << name;
}

}  // namespace
