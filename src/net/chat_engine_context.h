#pragma once
// The engine's objects that a chat or group window works with, given to the window once when it is
// attached to the engine.

#include "net/source_ledger.h"

#include <functional>

class CMsgManager;
class CBuddyList;
class CSettings;
class MessageHook;
class CFileShareManager;
class RemoteSessions;

struct ChatEngineContext {
    CMsgManager* manager = nullptr;
    const CBuddyList* hosts = nullptr;
    CSettings* settings = nullptr;
    MessageHook* hook = nullptr;
    CFileShareManager* shares = nullptr;  // a window is counted as attached once it has them
    RemoteSessions* remote = nullptr;     // the remote sessions' negotiations, for the request buttons
    // The class of what a host makes a window hold (CMsgEngine::ClassOfSource); read on the window's thread.
    std::function<SourceClass(const HostId&)> classOfSource;
};
