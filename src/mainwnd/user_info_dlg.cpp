/*
 * Copies a buddy's data into an array of texts and shows them in a form of read-only edits.
 * DescribeUserInfo does all the reading, so the window keeps no link to the record or the settings
 * and does not follow later changes. The array index ties each text to its label and control id,
 * so the three orders must stay the same.
 */
#include "mainwnd/user_info_dlg.h"

#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "mainwnd/memo_records.h"
#include "net/buddy_record.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <arpa/inet.h>

namespace {

constexpr int kFirstFieldId = 1078;
constexpr std::array<const char*, kUserInfoFields> kFieldLabels = {
    "用户名:",   "备注名:",   "主机名:", "登录名:", "对方组名:", "备注组名:", "IP地址:",   "计算机标识:",
    "个性签名:", "对方电话:", "住宅电话:", "手机:",   "邮箱:",     "地址:",     "其他信息:",
};
constexpr int kFirstMemoField = 9;

}  // namespace

UserInfoTexts DescribeUserInfo(const BuddyRecord& buddy, const CSettings* settings)
{
    UserInfoTexts texts;
    texts[0] = FixedFieldText(buddy.announcedNickname);
    texts[1] = FixedFieldText(buddy.displayName);
    texts[2] = FixedFieldText(buddy.hostName);
    texts[3] = FixedFieldText(buddy.userName);
    texts[4] = FixedFieldText(buddy.peerGroup);
    texts[5] = FixedFieldText(buddy.localGroup);
    // The record keeps the address in network byte order, hence the ntohl before formatting.
    texts[6] = FormatIpAddress(ntohl(buddy.address));
    const std::string identity(FixedFieldText(buddy.identity));
    texts[7] = identity;
    texts[8] = buddy.extensionLevel == 0 ? std::string("对方在使用飞鸽传书(IPMSG),无个性签名")
                                         : std::string(FixedFieldText(buddy.personalText));
    if (settings != nullptr) {
        // The identity is also the key of the memo record; without settings or a record, fields 9
        // to 14 stay empty.
        if (const auto info = settings->memoUsesInfos.find(identity); info != settings->memoUsesInfos.end()) {
            const MemoInfoFields fields = SplitMemoInfo(info->second);
            // At most six memo fields fit, since 9 + 6 reaches the array size of 15.
            for (int i = 0; i < kMemoInfoFields; ++i)
                texts[kFirstMemoField + i] = fields[i];
        }
    }
    return texts;
}

CUserInfoDlg::CUserInfoDlg(const UserInfoTexts& texts)
{
    // Closing deletes the object, so it must be created with new and not used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(GbkToQString("用户资料"));
    CreateWindowHandle();
    auto* form = new QFormLayout;
    for (int i = 0; i < kUserInfoFields; ++i) {
        auto* edit = new QLineEdit(GbkToQString(texts[i]), this);
        // The object name is the control id: index 6, the address, becomes "1084".
        edit->setObjectName(QString::number(kFirstFieldId + i));
        edit->setReadOnly(true);
        // Makes a text longer than the edit show its beginning.
        edit->setCursorPosition(0);
        form->addRow(GbkToQString(kFieldLabels[i]), edit);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QPushButton* close = DialogButton(this, IDOK, "确定");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
}

CUserInfoDlg::~CUserInfoDlg()
{
    DestroyWindow();
}
