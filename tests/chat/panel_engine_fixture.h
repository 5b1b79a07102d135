#pragma once
// The engine tests' fixture over the buddy panel, for the hand-overs that reach real chat windows and
// the application's chat log.
#include "support/engine_fixture.h"
#include "support/panel_without_engine.h"

#include <string>
#include <utility>
#include <vector>

// The panel also records the sounds started, with the sound file the engine set at the time.
class RecordingPanel : public RecordingEngineOf<PanelWithoutEngine> {
public:
    void PlayNotifySound(int which) override { sounds.push_back({which, m_strSoundFile}); }
    std::vector<std::pair<int, std::string>> sounds;
};
using PanelEngineTest = EngineFixture<RecordingPanel>;
