/*
 * Runs one assistance link at a time on its own thread. Starting fills in the server's callbacks
 * and opens its port before the thread calls Run. Stopping, restarting and destruction all go
 * through EndSession, while m_running, cleared by the thread itself, tells a live link from one
 * merely waiting to be joined.
 */
#include "transfer/remote_assist_service.h"

#include "net/remote_sessions.h"
#include "platform/message_window.h"
#include "transfer/remote_assist_frames.h"
#include "transfer/remote_assist_server.h"

UINT RemoteAssistServerThread(CRemoteAssistServer* server)
{
    server->Run();
    return 0;
}

CRemoteAssistService::CRemoteAssistService(AssistServiceContext engine) : m_engine(engine)
{
}

CRemoteAssistService::~CRemoteAssistService()
{
    EndSession();
}

void CRemoteAssistService::EndSession()
{
    // The thread holds a raw pointer to the server, so the server may be freed only after the
    // join.
    if (m_server) m_server->Stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}

void CRemoteAssistService::StopAssistServer()
{
    EndSession();
}

BOOL CRemoteAssistService::StartAssistServer(DWORD viewerAddress)
{
    if (m_running) return FALSE;
    // A link that ended by itself leaves a joinable thread behind, and assigning a new thread over
    // it would terminate the process.
    EndSession();
    auto server = std::make_unique<CRemoteAssistServer>(kAssistServerPort);
    server->notifyWindow = m_engine.engineWindow.GetSafeHwnd();
    server->supporterAddress = viewerAddress;
    const RemoteSessions& remote = m_engine.remote;
    server->serving = [&remote, viewerAddress] { return remote.AssistServing(viewerAddress) != FALSE; };
    server->controlGranted = [&remote, viewerAddress] { return remote.AssistControlGranted(viewerAddress) != FALSE; };
    // Listening before the viewer is told to connect, so that its first connect finds the port open.
    const BOOL listening = server->Listen();
    m_server = std::move(server);
    // Set before the thread starts, or a link that ends at once could have its false overwritten.
    m_running = true;
    m_thread = std::thread([this] {
        RemoteAssistServerThread(m_server.get());
        m_running = false;
    });
    return listening;
}
