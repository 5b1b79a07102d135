#pragma once
// The engine's companions, which the application shell makes for each buddy panel: the file server
// with its share manager, the remote assistance's server, the picture receiver, voice calls with their
// window, and the plug-in data channel. Each is given only the part of the engine it uses. They are
// registered here as the engine's handlers, with the shell's group rules, the one place that does so;
// they go with the panel after its engine closed, or with the shell, and take back each registration
// that is still theirs.
#include "plugins/data_listen_socket.h"

#include <memory>

class CFileServer;
class MsgEngine;
class GroupHandler;
class CPictureReceiver;
class CRemoteAssistService;
class CVoiceCallDlg;
class CVoiceCalls;

class EngineCompanions {
public:
    EngineCompanions(MsgEngine& engine, GroupHandler& groups);
    ~EngineCompanions();
    EngineCompanions(const EngineCompanions&) = delete;
    EngineCompanions& operator=(const EngineCompanions&) = delete;

    CFileServer& FileServer() const { return *m_fileServer; }
    CPictureReceiver& PictureReceiver() const { return *m_pictureReceiver; }
    CVoiceCalls& VoiceCalls() const { return *m_voiceCalls; }

private:
    void Register();
    void Unregister();

    MsgEngine& m_engine;
    GroupHandler& m_groups;
    // Made in this order and freed in the reverse one, as the call window needs the calls.
    CDataListenSocket m_pluginChannel;
    std::unique_ptr<CFileServer> m_fileServer;
    std::unique_ptr<CRemoteAssistService> m_assistService;
    std::unique_ptr<CPictureReceiver> m_pictureReceiver;
    std::unique_ptr<CVoiceCalls> m_voiceCalls;
    std::unique_ptr<CVoiceCallDlg> m_voiceCallDlg;
};
