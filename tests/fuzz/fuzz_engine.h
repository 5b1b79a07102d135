#pragma once
// The engine of a fuzz target: one for the whole run, behind a Qt application (the engine's window
// posts through Qt's event queue), with a recording manager in place of the network and indexed host
// lists. The target puts its settings in and renews the host list for every input.
#include "net/node_list.h"
#include "support/engine_without_windows.h"
#include "support/recording_msg_manager.h"

#include <QCoreApplication>

#include <memory>

struct FuzzEngine {
    FuzzEngine()
    {
        engine.SetManager(&manager);
        engine.SetNodePool(&pool);
        engine.SetMessengerPort(2425);
        engine.Hosts().EnableIndex(kNameIndex);
        engine.Hosts().EnableIndex(kAddressIndex);
    }
    static std::unique_ptr<QCoreApplication> MakeApplication()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QCoreApplication>(argc, argv);
    }

    std::unique_ptr<QCoreApplication> application = MakeApplication();
    RecordingMsgManager manager;
    CNodePool pool{kAnswerPoolNodes};
    EngineWithoutWindows engine;
};
