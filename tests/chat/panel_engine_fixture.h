#pragma once
// The engine tests' fixture over an engine shown in a buddy panel, for the hand-overs that reach real
// chat windows, the unread queue and the application's chat log.
#include "app/messenger_app.h"
#include "support/engine_fixture.h"
#include "support/panel_over_test_engine.h"

#include <string>
#include <utility>
#include <vector>

// The panel records its side of the port.
class RecordingPanelView : public RecordingViewsOf<CBuddyPanelDlg> {
public:
    using RecordingViewsOf<CBuddyPanelDlg>::RecordingViewsOf;
    ~RecordingPanelView() override { DestroyWindow(); }
};

// The recording engine, its port's buddy views the recording panel (`panel`), whose records it
// shows under the recorder's names; it records the sounds started, with the sound file it set at the
// time. The panel asks the application it is given.
template <class View>
class RecordingPanelOf : public RecordingHandlersOf<RefreshCountingEngine>, public EnginePort {
public:
    explicit RecordingPanelOf(ShellServices* shell = nullptr) : panel{*this, shell} { SetPort(this); }
    ~RecordingPanelOf() override { SetPort(nullptr); }
    BuddyViewPort& BuddyViews() override { return panel; }
    BOOL StartNotifySound(int which) override
    {
        sounds.push_back({which, this->SoundFile()});
        return TRUE;
    }

    BOOL CreateWindowHandle()
    {
        CMsgEngine::CreateWindowHandle();
        return panel.CreateWindowHandle();
    }

    View panel;
    std::vector<RecordedNotice>& notices = panel.notices;
    std::vector<std::vector<std::string>>& pluginEvents = panel.pluginEvents;
    std::vector<std::vector<std::string>>& pluginMessages = panel.pluginMessages;
    long& pluginResult = panel.pluginResult;
    std::vector<std::pair<int, std::string>> sounds;
};

using RecordingPanel = RecordingPanelOf<RecordingPanelView>;

// The fixture's engine in the application shell, as the program has its own: the shell's port, group
// rules and companions, the recording panel as its buddy views; the recording handlers stay in their
// slots.
template <class Engine>
class PanelEngineFixture : public EngineFixture<Engine> {
protected:
    std::unique_ptr<Engine> MakeEngine() override { return std::make_unique<Engine>(&app); }
    void SetUp() override
    {
        EngineFixture<Engine>::SetUp();
        auto& engine = this->engine;
        app.ConnectEngine(*engine);
        app.SetBuddyPanel(&engine->panel);
        engine->RecordHandlers();
    }
    void TearDown() override
    {
        app.SetBuddyPanel(nullptr);
        app.DisconnectEngine();
        this->engine->SetPort(this->engine.get());
        EngineFixture<Engine>::TearDown();
    }

    CMessengerApp app;
};

using PanelEngineTest = PanelEngineFixture<RecordingPanel>;
