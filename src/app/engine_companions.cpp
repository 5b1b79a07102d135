#include "app/engine_companions.h"

#include "media/picture_receiver.h"
#include "net/msg_engine.h"
#include "transfer/file_server.h"
#include "transfer/remote_assist_service.h"
#include "transfer/voice_call_dlg.h"
#include "transfer/voice_calls.h"

namespace {

// Takes a handler out of its slot when the slot still holds it.
template <class Handler, class Companion>
void Clear(Handler*& slot, const Companion* companion)
{
    if (slot == companion) slot = nullptr;
}

// The class of a plug-in data peer's address: a TCP peer's port is not its messenger port, so it is
// the class of the first host the list shows at the address.
SourceClass ClassOfDataPeer(const MsgEngine& engine, DWORD address)
{
    const BuddyRecord* listed = engine.Hosts().FindFirstAt(address);
    return listed != nullptr ? engine.ClassOfSource(*listed) : SourceClass::kStranger;
}

}  // namespace

EngineCompanions::EngineCompanions(MsgEngine& engine, GroupHandler& groups)
    : m_engine(engine),
      m_groups(groups),
      m_pluginChannel([&engine](DWORD address) { return ClassOfDataPeer(engine, address); })
{
    m_fileServer = std::make_unique<CFileServer>(FileServerContextOf(engine));
    m_assistService = std::make_unique<CRemoteAssistService>(AssistServiceContextOf(engine));
    m_pictureReceiver = std::make_unique<CPictureReceiver>(PictureReceiverContextOf(engine));
    m_voiceCalls = std::make_unique<CVoiceCalls>(VoiceCallsContextOf(engine),
                                                 VoiceDevices{MakeAlsaRecorder(), MakeAlsaPlayer()});
    m_voiceCallDlg = std::make_unique<CVoiceCallDlg>(*m_voiceCalls);
    Register();
}

EngineCompanions::~EngineCompanions()
{
    Unregister();
}

void EngineCompanions::Register()
{
    EngineHandlers& handlers = m_engine.Handlers();
    handlers.groups = &m_groups;
    handlers.plugins = &m_pluginChannel;
    handlers.transfers = m_fileServer.get();
    m_engine.SetShares(&m_fileServer->Shares());
    handlers.assistance = m_assistService.get();
    handlers.media = m_pictureReceiver.get();
    handlers.voice = m_voiceCalls.get();
}

void EngineCompanions::Unregister()
{
    EngineHandlers& handlers = m_engine.Handlers();
    Clear(handlers.groups, &m_groups);
    Clear(handlers.plugins, &m_pluginChannel);
    Clear(handlers.transfers, m_fileServer.get());
    if (m_engine.Shares() == &m_fileServer->Shares()) m_engine.SetShares(nullptr);
    Clear(handlers.assistance, m_assistService.get());
    Clear(handlers.media, m_pictureReceiver.get());
    Clear(handlers.voice, m_voiceCalls.get());
}
