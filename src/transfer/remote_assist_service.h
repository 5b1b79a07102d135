#pragma once
// Starts the assistance server once the user accepted to be helped, on a thread of its own, and ends
// it when the engine goes. One link at a time: a second start while one runs is refused.
#include "net/engine_handlers.h"
#include "transfer/companion_contexts.h"

#include <atomic>
#include <memory>
#include <thread>

class CRemoteAssistServer;

// The link's thread: runs the server until its link ends.
UINT RemoteAssistServerThread(CRemoteAssistServer* server);

class CRemoteAssistService : public AssistServerHandler {
public:
    // The shell registers it with the engine while it lives.
    explicit CRemoteAssistService(AssistServiceContext engine);
    ~CRemoteAssistService() override;
    CRemoteAssistService(const CRemoteAssistService&) = delete;
    CRemoteAssistService& operator=(const CRemoteAssistService&) = delete;

    BOOL StartAssistServer(DWORD viewerAddress) override;
    void StopAssistServer() override;

private:
    void EndSession();

    AssistServiceContext m_engine;
    std::unique_ptr<CRemoteAssistServer> m_server;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};
