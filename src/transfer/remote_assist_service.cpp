#include "transfer/remote_assist_service.h"

#include "net/msg_engine.h"
#include "transfer/remote_assist_frames.h"
#include "transfer/remote_assist_server.h"

UINT RemoteAssistServerThread(CRemoteAssistServer* server)
{
    server->Run();
    return 0;
}

CRemoteAssistService::CRemoteAssistService(CMsgEngine& engine) : m_engine(engine)
{
    m_engine.m_handlers.assistance = this;
}

CRemoteAssistService::~CRemoteAssistService()
{
    EndSession();
    if (m_engine.m_handlers.assistance == this) m_engine.m_handlers.assistance = nullptr;
}

void CRemoteAssistService::EndSession()
{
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
    EndSession();
    auto server = std::make_unique<CRemoteAssistServer>(kAssistServerPort);
    server->notifyWindow = m_engine.GetSafeHwnd();
    server->supporterAddress = viewerAddress;
    const RemoteNegotiation& remote = m_engine.m_remote;
    server->serving = [&remote, viewerAddress] { return remote.AssistServing(viewerAddress) != FALSE; };
    server->controlGranted = [&remote, viewerAddress] { return remote.AssistControlGranted(viewerAddress) != FALSE; };
    // Listening before the viewer is told to connect, so that its first connect finds the port open.
    const BOOL listening = server->Listen();
    m_server = std::move(server);
    m_running = true;
    m_thread = std::thread([this] {
        RemoteAssistServerThread(m_server.get());
        m_running = false;
    });
    return listening;
}
