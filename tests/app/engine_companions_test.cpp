// The shell makes the engine's companions for the engine it holds and registers them, with its group
// rules, as the engine's handlers; they go when the shell lets the engine go, or with the shell.
#include "app/engine_companions.h"

#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "groups/group_commands.h"
#include "media/picture_receiver.h"
#include "support/engine_without_windows.h"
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
    const EngineHandlers& handlers = engine.Handlers();
    return {{"transfers", handlers.transfers},
            {"groups", handlers.groups},
            {"media", handlers.media},
            {"voice", handlers.voice},
            {"plugins", handlers.plugins},
            {"assistance", handlers.assistance},
            {"share manager", engine.Shares()}};
}

TEST(EngineCompanions, EveryHandlerIsRegisteredWhileTheShellHoldsTheEngine)
{
    auto app = std::make_unique<CMessengerApp>();
    auto engine = std::make_unique<EngineWithoutWindows>();
    app->ConnectEngine(*engine);
    for (const auto& [name, slot] : HandlerSlots(*engine))
        EXPECT_NE(slot, nullptr) << name;
    EngineCompanions* companions = app->ShellOfEngine().Companions();
    ASSERT_NE(companions, nullptr);
    EXPECT_EQ(engine->Handlers().transfers, &companions->FileServer());
    EXPECT_EQ(engine->Shares(), &companions->FileServer().Shares());
    EXPECT_EQ(engine->Handlers().media, &companions->PictureReceiver());
    EXPECT_EQ(engine->Handlers().voice, &companions->VoiceCalls());
    EXPECT_EQ(engine->Handlers().groups, app->GroupCommands());
    {
        // Chat windows are given the engine's share manager; without one they never count as initialised.
        CChatDlg chat;
        chat.Attach(engine->ChatContext());
        EXPECT_TRUE(chat.IsInitialized());
    }

    // The shell lets the engine go first, as at the end of the run: nothing of the shell's is left in it.
    app->DisconnectEngine();
    EXPECT_EQ(app->ShellOfEngine().Companions(), nullptr);
    for (const auto& [name, slot] : HandlerSlots(*engine))
        EXPECT_EQ(slot, nullptr) << name;

    // The shell goes first: the engine it leaves behind has no handlers left.
    app->ConnectEngine(*engine);
    ASSERT_NE(app->ShellOfEngine().Companions(), nullptr);
    app.reset();
    for (const auto& [name, slot] : HandlerSlots(*engine))
        EXPECT_EQ(slot, nullptr) << name;
}

}  // namespace
