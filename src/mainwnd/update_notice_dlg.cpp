#include "mainwnd/update_notice_dlg.h"

#include "controls/gradient_button.h"
#include "controls/hyper_link.h"
#include "desktop/work_area.h"
#include "platform/text_encoding.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace {

constexpr int kSlideSteps = 10;
constexpr int kSlideStepMs = 100;

}  // namespace

CUpdateNoticeDlg::CUpdateNoticeDlg(std::function<void(DWORD)> askForProgram, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_btnDownload(new CGradientButton(GbkToQString("点击下载最新版本"), this)),
      m_btnClose(new CGradientButton(GbkToQString("关闭"), this)),
      m_editNotice(new QPlainTextEdit(this)),
      m_askForProgram(std::move(askForProgram))
{
    setWindowTitle(GbkToQString("Tovik检测到新版本提示"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_editNotice->setReadOnly(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnDownload);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_editNotice);
    layout->addLayout(buttons);
    resize(240, 150);
    connect(m_btnDownload, &QPushButton::clicked, this, [this] { OnDownload(); });
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    m_slideTimer.setInterval(kSlideStepMs);
    connect(&m_slideTimer, &QTimer::timeout, this, [this] { SlideStep(); });
}

void CUpdateNoticeDlg::ShowNotice()
{
    m_editNotice->setPlainText(GbkToQString(m_strNotice));
    m_nSlideStep = 0;
    SlideStep();
    show();
    m_slideTimer.start();
}

// Rises from the bottom of the work area in ten steps, at its right edge.
void CUpdateNoticeDlg::SlideStep()
{
    ++m_nSlideStep;
    const QRect area = PrimaryWorkArea();
    const QSize size = frameGeometry().size().isValid() ? frameGeometry().size() : this->size();
    move(area.right() + 1 - size.width(), area.bottom() + 1 - size.height() * m_nSlideStep / kSlideSteps);
    if (m_nSlideStep >= kSlideSteps) m_slideTimer.stop();
}

void CUpdateNoticeDlg::OnDownload()
{
    if (m_nLanMode != 0 && m_dwPeerAddress != 0) {
        if (m_askForProgram) m_askForProgram(m_dwPeerAddress);
        return;
    }
    OpenLinkOrExplain(this, m_strUpgradeUrl);
}
