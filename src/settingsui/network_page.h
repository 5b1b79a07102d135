#pragma once
// Page "网络设置": the address or MAC address to bind to, how the own MAC address is found, the file
// transfer buffers, the picture chunks and tries, the port and the group multicast address. Port,
// multicast address and the bound address are read at the next start only.
#include "settingsui/settings_page.h"

class QLineEdit;
class QRadioButton;

class CNetworkPage : public CSettingsPage {
public:
    explicit CNetworkPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;
    // An address typed outside the multicast range is told and set back to the default at once.
    void OnGroupAddressChanged();

private:
    QCheckBox* m_needIp;
    QLineEdit* m_ipAddress;
    QCheckBox* m_needMac;
    QLineEdit* m_macAddress;
    QRadioButton* m_macByArp;
    QRadioButton* m_macByCommand;
    QLineEdit* m_sendBuffer;
    QLineEdit* m_recvBuffer;
    QLineEdit* m_chunkSize;
    QLineEdit* m_tries;
    QLineEdit* m_port;
    QLineEdit* m_groupAddress;
};
