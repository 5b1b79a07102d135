/*
 * Builds the modal about box and fills it from the settings. ShowHelpDialog runs it on the stack;
 * the constructor creates the widgets, sets the credits rolling and starts the timer whose ticks
 * choose the picture behind them. Missing settings or addresses turn into empty strings, which
 * Link shows as greyed links. The settings are read during construction alone, so later changes do
 * not reach an open box.
 */
#include "mainwnd/help_dlg.h"

#include "common/settings.h"
#include "controls/artwork.h"
#include "controls/hyper_link.h"
#include "desktop/window_opacity.h"
#include "mainwnd/credits_static.h"
#include "mainwnd/help_text.h"
#include "platform/text_encoding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr UINT kFirstBackground = 352;
constexpr UINT kSecondBackground = 351;
constexpr int kBackgroundSwitchMs = 5000;
constexpr int kCreditsWidth = 240;
constexpr int kCreditsHeight = 260;

// Which of the two backgrounds shows; kept across openings of the box.
int g_backgroundCounter = 0;

QLabel* Label(const char* text, QWidget* parent)
{
    auto* label = new QLabel(GbkToQString(text), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A link to the address; without one (the settings name none) it reads "(未设置)" and is greyed.
CHyperLink* Link(const std::string& text, const std::string& address, QWidget* parent)
{
    auto* link = new CHyperLink(parent);
    // The placeholder depends on the text and the greying on the address: the download link is
    // given a fixed caption, so without an address it keeps that and is just greyed.
    link->setText(GbkToQString(text.empty() ? std::string("(未设置)") : text));
    link->SetURL(address);
    link->PreSubclassWindow();
    link->setEnabled(!address.empty());
    return link;
}

std::string ServiceAddress(const CSettings* settings)
{
    return settings != nullptr ? settings->WebServiceUrl : std::string();
}

std::string MailAddress(const CSettings* settings)
{
    // The prefix is added only to an address that is set; a bare "mailto:" would not be empty and
    // would leave the link enabled.
    return settings != nullptr && !settings->ContactMail.empty() ? "mailto:" + settings->ContactMail
                                                                 : std::string();
}

}  // namespace

CHelpDlg::CHelpDlg(QWidget* parent, const CSettings* settings)
    : QDialog(parent),
      m_credits(new CCreditsStatic(this)),
      m_mailLink(
          Link(settings != nullptr ? settings->ContactMail : std::string(), MailAddress(settings), this)),
      m_forumLink(Link(ServiceAddress(settings), ServiceAddress(settings), this)),
      m_downloadLink(Link("下载最新版本",
                          settings != nullptr ? LatestVersionPageAddress(*settings) : std::string(), this)),
      m_helpEdit(new QPlainTextEdit(this))
{
    setWindowTitle(GbkToQString("帮助---托维克(Tovik)"));
    setWindowIcon(LoadIconResourceSizes(128));
    CreateWindowHandle();

    m_helpEdit->setReadOnly(true);
    // The help text comes with CR LF line ends, which are reduced to LF for Qt.
    m_helpEdit->setPlainText(GbkToQString(HelpDialogText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The minimum height matches the credits panel beside it.
    m_helpEdit->setMinimumSize(380, kCreditsHeight);

    m_credits->setFixedSize(kCreditsWidth, kCreditsHeight);
    m_credits->SetCredits(CreditsText(settings).c_str(), '|');
    m_credits->SetSpeed(2, 0);
    m_credits->SetColor(0, 0xFF0000);
    m_credits->SetTransparent(TRUE);
    m_credits->SetBackgroundBitmap(kFirstBackground);
    m_credits->StartScrolling();

    auto* icon = new QLabel(this);
    icon->setPixmap(LoadIconResourceSizes(128).pixmap(32, 32));
    auto* head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(Label(kProgramNameAndVersion, this), 1);

    auto* body = new QHBoxLayout;
    body->addWidget(m_credits);
    body->addWidget(m_helpEdit, 1);

    auto* links = new QGridLayout;
    links->addWidget(Label("EMail:", this), 0, 0);
    links->addWidget(m_mailLink, 0, 1);
    links->addWidget(Label("上托维克论坛发表您的建议或查看最新版本信息:", this), 1, 0);
    links->addWidget(m_forumLink, 1, 1);
    links->addWidget(m_downloadLink, 2, 1);
    // The empty third column takes the spare width, keeping the links next to their labels.
    links->setColumnStretch(2, 1);

    auto* ok = new QPushButton(GbkToQString("确定"), this);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(body, 1);
    layout->addLayout(links);
    layout->addLayout(buttons);

    m_backgroundTimer.setInterval(kBackgroundSwitchMs);
    QObject::connect(&m_backgroundTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_backgroundTimer.start();

    // An opacity of 0 leaves the window as it is; other values are percentages turned into an
    // alpha.
    if (settings != nullptr && settings->OtherOpacity != 0)
        SetWindowOpacity(this, OpacityPercentToAlpha(settings->OtherOpacity));
}

CHelpDlg::~CHelpDlg()
{
    // Pairs with CreateWindowHandle in the constructor, and runs while the child widgets and the
    // timer still exist.
    DestroyWindow();
}

void CHelpDlg::OnTimer()
{
    // Flips between 0 and 1: 1 shows picture 351, 0 shows 352.
    g_backgroundCounter = (g_backgroundCounter + 1) % 2;
    m_credits->SetBackgroundBitmap(g_backgroundCounter == 1 ? kSecondBackground : kFirstBackground);
}

void ShowHelpDialog(QWidget* parent, const CSettings* settings)
{
    // exec returns only once the box is closed, so the dialog can live on the stack.
    CHelpDlg dialog(parent, settings);
    dialog.exec();
}
