// The message control on a real X server: what it shows, and its copies reaching another program
// through the X clipboard (the program's own block with its pictures, and plain text). The
// screenshot is kept beside the test program (msg_rich_edit.png).
#include "chat/msg_rich_edit_fixture.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr char kPeerVariable[] = "TOVIK_CLIPBOARD_PEER";

QImage Square(QColor colour, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Runs this test program again as the other program, keeping the event loop going so that the
// clipboard can be served to it; its standard output.
QString RunPeer()
{
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPeerVariable, QStringLiteral("1"));
    peer.setProcessEnvironment(environment);
    peer.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&peer, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kPatience, &loop, &QEventLoop::quit);
    peer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=MsgRichEditPeer.PastesTheClipboard")});
    loop.exec();
    return QString::fromUtf8(peer.readAllStandardOutput());
}

}  // namespace

TEST(MsgRichEditScreenTest, ShowsFacesAndPicturesAndCopiesToAnotherProgram)
{
    CSettings settings{0, 0};
    UseFreshWorkFolder(settings);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new CMsgRichEdit;
    auto* input = new CMsgRichEdit;
    for (CMsgRichEdit* edit : {view, input}) {
        edit->m_pSettings = &settings;
        layout->addWidget(edit);
    }
    view->m_nMode = CMsgRichEdit::kViewMode;
    view->setReadOnly(true);
    view->SetAutoUrlDetect(TRUE);
    view->InsertTaggedText("你好 /:) /:D /:heart /:cake /:cat /:dog /:sun /:moon /:rose\n", 0);
    view->InsertTaggedText("/<V> 系统 /<RB> /<NF> 见 http://tovik.example.cn/faq\n", 0);
    input->InsertTaggedText("图片:", 0);
    input->InsertBitmap(Square(Qt::red, 24), 0x1234);
    input->InsertTaggedText(" /:P ok", 0);
    window.resize(420, 240);
    window.show();

    QImage shot;
    const auto redShows = [&] {
        const QPoint picture = input->viewport()->mapTo(
            &window,
            input->cursorRect(input->document()->find(QString(QChar::ObjectReplacementCharacter))).center());
        for (int dx = -20; dx <= 20; ++dx)
            if (shot.pixelColor(picture + QPoint(dx, 0)) == QColor(Qt::red)) return true;
        return false;
    };
    // The server draws in its own time: grab until the red picture shows.
    PumpUntil([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        return !shot.isNull() && redShows();
    });
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("msg_rich_edit.png"));
    // The red picture shows in the input box.
    EXPECT_TRUE(redShows());

    std::string body;
    std::vector<DWORD> ids;
    input->GetBodyText(body, ids, FALSE);
    input->selectAll();
    input->CopyWithPictures();
    const QString output = RunPeer();
    EXPECT_TRUE(output.contains(QStringLiteral("TEXT:") + GbkToQString(body) + QStringLiteral("\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("BODY:") + GbkToQString(body) + QStringLiteral("\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("RED:1"))) << output.toStdString();
}

// The other program's side, run only by the test above.
TEST(MsgRichEditPeer, PastesTheClipboard)
{
    if (!qEnvironmentVariableIsSet(kPeerVariable)) GTEST_SKIP() << "run by MsgRichEditScreenTest";
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    std::printf("TEXT:%s\n", data->text().toUtf8().constData());
    CSettings settings{0, 0};
    UseFreshWorkFolder(settings);
    CMsgRichEdit edit;
    edit.m_pSettings = &settings;
    edit.PasteWithPictures();
    std::string body;
    std::vector<DWORD> ids;
    edit.GetBodyText(body, ids, FALSE);
    BOOL animated = FALSE;
    std::printf("BODY:%s\nRED:%d\n", GbkToUtf8(body).c_str(),
                edit.FindPicture(0x1234, &animated).pixelColor(1, 1) == QColor(Qt::red));
    std::fflush(stdout);
}
