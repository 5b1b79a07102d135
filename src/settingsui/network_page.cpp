/*
 * Builds the network settings form and carries its values between the controls and the settings.
 * Load copies the stored values into the controls. Apply checks the numbers, the group address and
 * the choice between IP and MAC address before its first write, so a refused entry leaves the
 * settings unchanged. The ranges, the rounding and the choice check come from the network page
 * rules. The group address is checked twice, when its field is finished and again in Apply.
 */
#include "settingsui/network_page.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/network_page_rules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit* NumberField(QWidget* page, int id)
{
    QLineEdit* edit = DialogEdit(page, id, 10);
    edit->setMaximumWidth(80);
    return edit;
}

// One labelled number with its unit.
void AddNumberRow(QGridLayout* grid, QWidget* page, const char* label, QLineEdit* edit, const char* unit)
{
    // The row comes from the grid itself, so the order of the calls decides the order on the page.
    const int row = NextGridRow(grid);
    grid->addWidget(new QLabel(GbkToQString(label), page), row, 0);
    grid->addWidget(edit, row, 1);
    // Without a unit, column 2 stays free; the port row puts its default button there.
    if (unit != nullptr) grid->addWidget(new QLabel(GbkToQString(unit), page), row, 2);
}

}  // namespace

CNetworkPage::CNetworkPage(QWidget* parent)
    : CSettingsPage(375, "网络设置", parent),
      m_needIp(DialogCheckBox(this, 1079, "指定IP地址(修改后下次有效)")),
      m_ipAddress(IpAddressEdit(this, 1080)),
      m_needMac(DialogCheckBox(this, 1082, "指定MAC地址(修改后下次有效)")),
      m_macAddress(DialogEdit(this, 1249, 17)),
      m_macByArp(new QRadioButton(GbkToQString("发送Arp获取"), this)),
      m_macByCommand(new QRadioButton(GbkToQString("IPconfig命令"), this)),
      m_sendBuffer(NumberField(this, 1212)),
      m_recvBuffer(NumberField(this, 1213)),
      m_chunkSize(NumberField(this, 1214)),
      m_tries(NumberField(this, 1215)),
      m_port(NumberField(this, 1219)),
      m_groupAddress(IpAddressEdit(this, 1081))
{
    // These two buttons are made directly rather than by a dialog helper, so they get their number
    // as object name here.
    m_macByArp->setObjectName("1247");
    m_macByCommand->setObjectName("1248");

    auto* adapters = new QGroupBox(GbkToQString("多网卡电脑请指定"), this);
    auto* adapterGrid = new QGridLayout(adapters);
    adapterGrid->addWidget(m_needIp, 0, 0);
    adapterGrid->addWidget(m_ipAddress, 0, 1);
    adapterGrid->addWidget(m_needMac, 1, 0);
    adapterGrid->addWidget(m_macAddress, 1, 1);
    auto* macWay = new QHBoxLayout;
    macWay->addWidget(new QLabel(GbkToQString("获取本机MAC地址方式:"), adapters));
    // Both radio buttons end up under the same parent box, which is what makes Qt treat them as
    // one exclusive pair. In separate boxes both could be checked at once.
    macWay->addWidget(m_macByArp);
    macWay->addWidget(m_macByCommand);
    macWay->addStretch();
    adapterGrid->addLayout(macWay, 2, 0, 1, 2);
    Body()->addWidget(adapters);

    auto* buffers = new QGroupBox(GbkToQString("设置文件发送接收缓冲区大小(可用来限制文件传送速度)"), this);
    auto* bufferGrid = new QGridLayout(buffers);
    AddNumberRow(bufferGrid, buffers, "发送文件缓冲区大小:", m_sendBuffer, "(字节)");
    AddNumberRow(bufferGrid, buffers, "接收文件缓冲区大小:", m_recvBuffer, "(字节)");
    Body()->addWidget(buffers);

    auto* pictures = new QGroupBox(GbkToQString("设置图片发送参数"), this);
    auto* pictureGrid = new QGridLayout(pictures);
    AddNumberRow(pictureGrid, pictures, "UDP发送图片时,图片分段发送大小:", m_chunkSize, "(字节)");
    AddNumberRow(pictureGrid, pictures, "重试次数:", m_tries, nullptr);
    Body()->addWidget(pictures);

    auto* startValues = new QGroupBox(GbkToQString("自定义端口和群聊组播地址---下次运行程序时才生效"), this);
    auto* startGrid = new QGridLayout(startValues);
    AddNumberRow(startGrid, startValues, "自定义端口:", m_port, nullptr);
    QPushButton* defaultPort = DialogButton(this, 1084, "默认");
    // The fixed rows 0, 1 and 2 in this grid count on the port being its first row; a row added
    // above it would shift them all.
    startGrid->addWidget(defaultPort, 0, 2);
    startGrid->addWidget(new QLabel(GbkToQString("群聊组播地址:"), startValues), 1, 0);
    m_groupAddress->setMaximumWidth(160);
    m_ipAddress->setMaximumWidth(160);
    startGrid->addWidget(m_groupAddress, 1, 1);
    QPushButton* defaultGroup = DialogButton(this, 1085, "默认");
    startGrid->addWidget(defaultGroup, 1, 2);
    // Users on another port never show in the list; after a change nothing else would say why.
    startGrid->addWidget(new QLabel(GbkToQString(kSamePortLine), startValues), 2, 0, 1, 3);
    Body()->addWidget(startValues);

    // The default buttons change only the fields. The settings get the value through Apply like a
    // typed one.
    connect(defaultPort, &QPushButton::clicked, this, [this] { m_port->setText("2425"); });
    connect(defaultGroup, &QPushButton::clicked, this,
            [this] { SetIpAddressEdit(m_groupAddress, kDefaultMulticastAddress); });
    // Checked once the address is whole, as the address control reports a finished field.
    connect(m_groupAddress, &QLineEdit::editingFinished, this, [this] { OnGroupAddressChanged(); });
}

void CNetworkPage::Load()
{
    const CSettings& settings = *m_pSettings;
    m_needIp->setChecked(settings.NeedIPAddress != 0);
    SetIpAddressEdit(m_ipAddress, settings.IPAddressValue);
    m_needMac->setChecked(settings.NeedMacAddress != 0);
    SetEditText(m_macAddress, std::string(FixedFieldText(settings.MacAddressValue)));
    (settings.GetMacType == 1 ? m_macByCommand : m_macByArp)->setChecked(true);
    SetNumberEdit(m_sendBuffer, settings.TRANSMAX_STR);
    SetNumberEdit(m_recvBuffer, settings.RECVTRANSMAX_STR);
    SetNumberEdit(m_chunkSize, settings.BmpUdpSendSize);
    SetNumberEdit(m_tries, settings.BmpUdpTrys);
    SetNumberEdit(m_port, settings.TovikPortNo);
    // Qt sends editingFinished when the user ends the input, not for text set by code, so a stored
    // address outside the range brings up no message while loading.
    SetIpAddressEdit(m_groupAddress, settings.GroupIPAddress);
}

void CNetworkPage::OnGroupAddressChanged()
{
    // An address in range needs nothing. Otherwise the user is told first, then sees the default
    // in the field with the focus back on it.
    if (IsMulticastAddress(ReadIpAddressEdit(m_groupAddress))) return;
    MessageBox(GetSafeHwnd(), "组播地址范围必须是224.0.1.0~238.255.255.255", "提示", MB_OK | MB_ICONINFORMATION);
    SetIpAddressEdit(m_groupAddress, kDefaultMulticastAddress);
    m_groupAddress->setFocus();
}

BOOL CNetworkPage::Apply()
{
    int sendBuffer = 0, recvBuffer = 0, chunkSize = 0, tries = 0, port = 0;
    // The chain stops at the first field that is refused, so the later ones are not read and one
    // problem is handled at a time. All results go into locals until every check has passed.
    if (!ReadNumberEdit(m_sendBuffer, kLowestBufferSize, kHighestBufferSize, &sendBuffer) ||
        !ReadNumberEdit(m_recvBuffer, kLowestBufferSize, kHighestBufferSize, &recvBuffer) ||
        !ReadNumberEdit(m_chunkSize, kLowestChunkEntry, kHighestChunkEntry, &chunkSize) ||
        !ReadNumberEdit(m_tries, 0, kHighestTryCount, &tries) ||
        !ReadNumberEdit(m_port, kLowestPort, kHighestPort, &port))
        return FALSE;
    // An address outside the range never reaches the settings, even when typed just before OK.
    if (!IsMulticastAddress(ReadIpAddressEdit(m_groupAddress))) {
        // This replaces the typed address by the default, but the current pass still fails. The
        // default reaches the settings only if Apply runs again.
        OnGroupAddressChanged();
        return FALSE;
    }
    const std::string typedMac = EditText(m_macAddress);
    // Trimmed before the check because NetworkChoiceError wants exactly 17 characters; a trailing
    // space would make a good address fail.
    const std::string mac(TrimWhiteSpace(typedMac));
    // A non-null result is the message itself; null means that the choice passed.
    if (const char* error = NetworkChoiceError(m_needIp->isChecked(), m_needMac->isChecked(), mac)) {
        MessageBox(GetSafeHwnd(), error, "提示", MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    CSettings& settings = *m_pSettings;
    settings.NeedIPAddress = m_needIp->isChecked() ? 1 : 0;
    // The address and the MAC text are stored even when their boxes are clear, so they are shown
    // again at the next Load. A MAC text whose box is clear has not been checked for its form.
    settings.IPAddressValue = ReadIpAddressEdit(m_ipAddress);
    settings.NeedMacAddress = m_needMac->isChecked() ? 1 : 0;
    // 1 stands for the command and 0 for ARP; Load takes any value other than 1 as ARP.
    settings.GetMacType = m_macByCommand->isChecked() ? 1 : 0;
    // The size is right only while MacAddressValue is an array; for a pointer, sizeof would give
    // the pointer's size.
    CopyStringN(settings.MacAddressValue, mac.c_str(), sizeof settings.MacAddressValue);
    // The stored size can differ from the typed one: after 900 is entered, the next Load shows
    // 904.
    settings.TRANSMAX_STR = StoredBufferSize(sendBuffer);
    settings.RECVTRANSMAX_STR = StoredBufferSize(recvBuffer);
    settings.BmpUdpSendSize = StoredChunkSize(chunkSize);
    // The range check has already limited the tries to 0 to 15, so they pass through here
    // unchanged.
    settings.BmpUdpTrys = StoredTryCount(tries);
    settings.TovikPortNo = port;
    settings.GroupIPAddress = ReadIpAddressEdit(m_groupAddress);
    return TRUE;
}
