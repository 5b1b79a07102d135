#pragma once
// The engine tests' fixture over the buddy panel, for the hand-overs that reach real chat windows and
// the application's chat log.
#include "support/engine_fixture.h"
#include "support/panel_without_engine.h"

using RecordingPanel = RecordingEngineOf<PanelWithoutEngine>;
using PanelEngineTest = EngineFixture<RecordingPanel>;
