// The object model on a private bus: a dbus-daemon of the test's own, the program's side on one
// connection and its clients on others, as separate processes would be.
#include "plugins/automation_bus.h"

#include "bus_fakes.h"
#include "platform/com_class_table.h"
#include "plugin_api/tk_com_class_factory.h"
#include "plugins/automation_bus_names.h"
#include "plugins/program_root.h"
#include "plugins/tk_data_classes.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The root path comes from the shared header, while the interface names below are spelled out as
// literals: an interface renamed on the program's side shows up here as failing calls.
const QString kRoot = QString::fromLatin1(kAutomationRootPath);
const QString kRootFace = QStringLiteral("org.tovik.Messenger.Root");
const QString kDataFace = QStringLiteral("org.tovik.Messenger.Data");
const QString kSetsFace = QStringLiteral("org.tovik.Messenger.DataCollection");
const QString kBuddyFace = QStringLiteral("org.tovik.Messenger.Buddy");
const QString kBuddiesFace = QStringLiteral("org.tovik.Messenger.BuddyCollection");
const QString kToolsFace = QStringLiteral("org.tovik.Messenger.Tools");
const QString kCalendarFace = QStringLiteral("org.tovik.Messenger.Calendar");

// Gives each test a bus of its own. A test calls Serve once to put the program's side on the bus,
// then Connect for each client. All of them live in this one process and thread, but each
// connection has its own unique name on the bus, and that name is what tells one client's objects
// from another's.
class AutomationBusTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, yet gtest still calls
    // TearDown, which therefore has to cope with a daemon that never started.
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        // A socket's path is short: not in the test's own folder, whose name is long.
        static int runs = 0;
        // The counter gives every test run by this process a different socket: bus-1, bus-2 and so
        // on.
        const QString socket =
            QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/bus-%1").arg(++runs);
        // A socket file left by an earlier process would keep the daemon from binding to the same
        // path.
        QFile::remove(socket);
        // With --nofork the daemon stays the direct child of m_daemon, so the kill in TearDown
        // reaches it. With --print-address=1 it writes its address to standard output, where it is
        // read below.
        m_daemon.start(
            daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        // The printed address doubles as the sign that the daemon is up; connecting right after
        // the process has started could come too early.
        ASSERT_TRUE(m_daemon.waitForReadyRead(5000)) << m_daemon.readAllStandardError().toStdString();
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        RegisterDataClasses();
        // The test keeps no pointer to any of these factories: the adopting temporary ends with
        // the statement, and TearDown takes each class out again by its CLSID.
        RegisterClassObject(CLSID_TKBuddy,
                            ComPtr<ComClassFactory<FakeBuddy>>::Adopt(new ComClassFactory<FakeBuddy>).Get());
        RegisterClassObject(CLSID_TKBuddyCollection, ComPtr<ComClassFactory<FakeBuddyCollection>>::Adopt(
                                                         new ComClassFactory<FakeBuddyCollection>)
                                                         .Get());
        RegisterClassObject(CLSID_TKTools,
                            ComPtr<ComClassFactory<FakeTools>>::Adopt(new ComClassFactory<FakeTools>).Get());
        RegisterClassObject(CLSID_TKCalendar,
                            ComPtr<ComClassFactory<FakeCalendar>>::Adopt(new ComClassFactory<FakeCalendar>).Get());
        // These are static members, shared by every calendar object of the process, so entries of
        // an earlier test would count towards this one's bound.
        FakeCalendar::notes.clear();
        FakeCalendar::reminders.clear();
    }

    // Takes things down in the reverse order of their use: the root first, then the bus object
    // while its connection is still up, then the connections, and the daemon last.
    void TearDown() override
    {
        // The test's own pointer to its root was a local of the test body and is already gone by
        // now.
        SetProgramRoot(nullptr);
        m_bus.reset();
        // A test may have closed some of these itself; for a name that is no longer known, Qt does
        // nothing.
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        RevokeClassObject(CLSID_TKBuddy);
        RevokeClassObject(CLSID_TKBuddyCollection);
        RevokeClassObject(CLSID_TKTools);
        RevokeClassObject(CLSID_TKCalendar);
        // The daemon is not running when SetUp skipped the test.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // The name is Qt's key for the connection within this process, not a name on the bus. Asking
    // twice for one name gives the same connection, so two clients in a test need two names. It is
    // noted before connecting, so that TearDown closes it in any case.
    QDBusConnection Connect(const QString& name)
    {
        m_connections.push_back(name);
        QDBusConnection connection = QDBusConnection::connectToBus(m_address, name);
        EXPECT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
        return connection;
    }

    // A failed ASSERT in here ends only this helper, not the test that called it. The connection's
    // name, "program", is also how a test looks up the objects registered on the program's side.
    void Serve(AutomationLimits limits = {})
    {
        m_bus = std::make_unique<AutomationBus>(Connect(QStringLiteral("program")), limits);
        QString reason;
        ASSERT_TRUE(m_bus->Start(reason)) << reason.toStdString();
    }

    // Sends one call and returns the reply as it came, error or not, so that a test can look at
    // errorName or pass the reply on to Ok. BlockWithGui keeps the event loop turning during the
    // wait. That is needed because the program's side runs in this same thread: with a plain block
    // it could not answer, and the call would run into its timeout.
    static QDBusMessage Call(const QDBusConnection& client, const QString& path, const QString& face,
                             const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(kAutomationService), path, face, method);
        call.setArguments(arguments);
        // Generous for a loaded machine (the whole suite at once): a call that is answered returns at once.
        return client.call(call, QDBus::BlockWithGui, 30000);
    }
    // The reply's arguments; a failure of the test when the reply is an error.
    static QVariantList Ok(const QDBusMessage& reply)
    {
        // This records a failure but does not stop the test, which goes on with whatever the error
        // carries. Hence the many uses of value(0) on the result: it gives an empty QVariant when
        // nothing is there, where [0] would be out of range.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments();
    }
    // Creates an object for this client and returns its path, or an empty string when the reply
    // has no arguments.
    static QString Made(const QDBusConnection& client, const QString& progId)
    {
        const QVariantList reply =
            Ok(Call(client, kRoot, kRootFace, QStringLiteral("CreateObject"), {progId}));
        return reply.isEmpty() ? QString() : reply[0].value<QDBusObjectPath>().path();
    }
    // Wraps the text so that it travels as a D-Bus object path; a bare QString would go out as a
    // string, which is another type in the method's signature.
    static QVariant Path(const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); }

    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    std::unique_ptr<AutomationBus> m_bus;
};

TEST_F(AutomationBusTest, AClientFillsAndReadsDataSetsAndCollections)
{
    Serve();
    QDBusConnection client = Connect(QStringLiteral("client"));
    const QString set = Made(client, QStringLiteral("Tovik.TKData"));
    ASSERT_TRUE(set.startsWith(QStringLiteral("/Objects/"))) << set.toStdString();

    Ok(Call(client, set, kDataFace, QStringLiteral("SetLong"), {QStringLiteral("n"), 42}));
    Ok(Call(client, set, kDataFace, QStringLiteral("SetString"),
            {QStringLiteral("名字"), QStringLiteral("张三")}));
    Ok(Call(client, set, kDataFace, QStringLiteral("SetDouble"), {QStringLiteral("d"), 2.5}));
    // The length is given because the value starts with a zero byte, at which a C string would
    // end. The 0xFF shows that the bytes are not passed through a text encoding.
    Ok(Call(client, set, kDataFace, QStringLiteral("SetBytes"),
            {QStringLiteral("b"), QByteArray("\x00\x01\xff", 3)}));
    // Every getter by key answers two values: whether the key was found with that type, then the
    // value. When the first is false, the second is the type's empty value, such as 0 or an empty
    // string.
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetLong"), {QStringLiteral("n")})),
              (QVariantList{true, 42}));
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetString"), {QStringLiteral("名字")})),
              (QVariantList{true, QStringLiteral("张三")}));
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetDouble"), {QStringLiteral("d")})),
              (QVariantList{true, 2.5}));
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetBytes"), {QStringLiteral("b")})),
              (QVariantList{true, QByteArray("\x00\x01\xff", 3)}));
    // Another type or a missing key: false, as the interface's S_FALSE.
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetLong"), {QStringLiteral("名字")})),
              (QVariantList{false, 0}));
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetString"), {QStringLiteral("x")})),
              (QVariantList{false, QString()}));
    // Four keys were set: n, 名字, d and b. The failed reads above have added none.
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetCount"))), (QVariantList{4}));
    // The entry comes back as three values, with the key second and the value third, boxed in a
    // variant because its type differs from entry to entry. The first entry is n, the one set
    // first; sorted by key, b would come before it.
    const QVariantList item = Ok(Call(client, set, kDataFace, QStringLiteral("GetItemAt"), {0}));
    ASSERT_EQ(item.size(), 3);
    EXPECT_EQ(item[1].toString(), QStringLiteral("n"));
    EXPECT_EQ(item[2].value<QDBusVariant>().variant(), QVariant(42));
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("RemoveItem"), {QStringLiteral("d")})),
              (QVariantList{true}));
    // Removing a key that is already gone is a normal answer of false, not an error.
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("RemoveItem"), {QStringLiteral("d")})),
              (QVariantList{false}));

    // The XML form carries the set into another one.
    const QString xml = Ok(Call(client, set, kDataFace, QStringLiteral("ToXML"))).value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<TovikData>"))) << xml.toStdString();
    // The class is asked for in lower case and with a version number at the end, and both have to
    // lead to the same class as the plain name.
    const QString copy = Made(client, QStringLiteral("tovik.tkdata.1"));
    EXPECT_EQ(Ok(Call(client, copy, kDataFace, QStringLiteral("FromXML"), {xml})), (QVariantList{true}));
    EXPECT_EQ(Ok(Call(client, copy, kDataFace, QStringLiteral("GetString"), {QStringLiteral("名字")})),
              (QVariantList{true, QStringLiteral("张三")}));
    // A text with a foreign root element answers false and leaves the set as it was: the copy is
    // read again below and still has its n of 42.
    EXPECT_EQ(Ok(Call(client, copy, kDataFace, QStringLiteral("FromXML"), {QStringLiteral("<Other/>")})),
              (QVariantList{false}));

    // A set held by a set comes back as a path of its own.
    Ok(Call(client, set, kDataFace, QStringLiteral("SetData"), {QStringLiteral("inner"), Path(copy)}));
    const QVariantList held =
        Ok(Call(client, set, kDataFace, QStringLiteral("GetData"), {QStringLiteral("inner")}));
    ASSERT_EQ(held.value(0), QVariant(true));
    const QString inner = held[1].value<QDBusObjectPath>().path();
    EXPECT_EQ(Ok(Call(client, inner, kDataFace, QStringLiteral("GetLong"), {QStringLiteral("n")})),
              (QVariantList{true, 42}));

    const QString sets = Made(client, QStringLiteral("Tovik.TKDataCollection"));
    Ok(Call(client, sets, kSetsFace, QStringLiteral("Add"), {Path(set)}));
    Ok(Call(client, sets, kSetsFace, QStringLiteral("Add"), {Path(copy)}));
    EXPECT_EQ(Ok(Call(client, sets, kSetsFace, QStringLiteral("GetCount"))), (QVariantList{2}));
    const QString second = Ok(Call(client, sets, kSetsFace, QStringLiteral("Item"), {1}))
                               .value(0)
                               .value<QDBusObjectPath>()
                               .path();
    EXPECT_EQ(Ok(Call(client, second, kDataFace, QStringLiteral("GetLong"), {QStringLiteral("n")})),
              (QVariantList{true, 42}));
    // Two entries have the indexes 0 and 1, so 2 is the first one past the end. Unlike a missing
    // key, a bad index is an error of the call.
    EXPECT_EQ(Call(client, sets, kSetsFace, QStringLiteral("Item"), {2}).errorName(),
              QString::fromLatin1(kBusErrorFailed));
    EXPECT_EQ(Call(client, sets, kSetsFace, QStringLiteral("Remove"), {-1}).errorName(),
              QString::fromLatin1(kBusErrorFailed));
    EXPECT_TRUE(Ok(Call(client, sets, kSetsFace, QStringLiteral("ToXML")))
                    .value(0)
                    .toString()
                    .contains(QStringLiteral("TovikDataCollection")));

    // A class that clients cannot create is refused with an error of its own, not with an empty
    // path.
    EXPECT_EQ(Call(client, kRoot, kRootFace, QStringLiteral("CreateObject"), {QStringLiteral("Tovik.Menu")})
                  .errorName(),
              QString::fromLatin1(kBusErrorUnknownClass));
}

TEST_F(AutomationBusTest, BuddySnapshotsAndTheirCollections)
{
    Serve();
    QDBusConnection client = Connect(QStringLiteral("client"));
    const QString buddy = Made(client, QStringLiteral("Tovik.TKBuddy"));
    Ok(Call(client, buddy, kBuddyFace, QStringLiteral("SetMemoName"), {QStringLiteral("李四")}));
    Ok(Call(client, buddy, kBuddyFace, QStringLiteral("SetPort"), {2426}));
    EXPECT_EQ(Ok(Call(client, buddy, kBuddyFace, QStringLiteral("GetMemoName"))),
              (QVariantList{QStringLiteral("李四")}));
    EXPECT_EQ(Ok(Call(client, buddy, kBuddyFace, QStringLiteral("GetPort"))), (QVariantList{2426}));

    const QString list = Made(client, QStringLiteral("Tovik.TKBuddyCollection"));
    const QString other = Made(client, QStringLiteral("Tovik.TKBuddy"));
    Ok(Call(client, list, kBuddiesFace, QStringLiteral("Add"), {Path(buddy)}));
    Ok(Call(client, list, kBuddiesFace, QStringLiteral("Add"), {Path(other)}));
    // Index 1 is the second buddy, so the one with the memo name has to be the one left at index
    // 0.
    Ok(Call(client, list, kBuddiesFace, QStringLiteral("Remove"), {1}));
    EXPECT_EQ(Ok(Call(client, list, kBuddiesFace, QStringLiteral("GetCount"))), (QVariantList{1}));
    const QString first = Ok(Call(client, list, kBuddiesFace, QStringLiteral("Item"), {0}))
                              .value(0)
                              .value<QDBusObjectPath>()
                              .path();
    EXPECT_EQ(Ok(Call(client, first, kBuddyFace, QStringLiteral("GetMemoName"))),
              (QVariantList{QStringLiteral("李四")}));
    // Only buddies go into a buddy collection.
    const QString set = Made(client, QStringLiteral("Tovik.TKData"));
    // The set is a live object of this same client, so its path is known; it is refused for its
    // kind, which is why the error is an invalid argument and not an unknown object.
    EXPECT_EQ(Call(client, list, kBuddiesFace, QStringLiteral("Add"), {Path(set)}).errorName(),
              QString::fromLatin1(kBusErrorInvalidArgument));
}

// The fake tools answer with texts built from their arguments, so each reply also shows that the
// arguments arrived whole and in order: "/bin/prog" and "-x" come back as "/bin/prog -x".
TEST_F(AutomationBusTest, ToolsAreCalledThroughTheirInterface)
{
    Serve();
    QDBusConnection client = Connect(QStringLiteral("client"));
    const QString tools = Made(client, QStringLiteral("Tovik.TKTools.1"));
    EXPECT_EQ(Ok(Call(client, tools, kToolsFace, QStringLiteral("NewGuid"))),
              (QVariantList{QStringLiteral("{00000000-0000-0000-0000-000000000001}")}));
    EXPECT_EQ(Ok(Call(client, tools, kToolsFace, QStringLiteral("RunProgram"),
                      {QStringLiteral("/bin/prog"), QStringLiteral("-x")})),
              (QVariantList{QStringLiteral("/bin/prog -x")}));
    EXPECT_EQ(Ok(Call(client, tools, kToolsFace, QStringLiteral("GetPinyin"), {QStringLiteral("拼音"), 1})),
              (QVariantList{QStringLiteral("拼音1")}));
    // A method that fails reaches the client as an error, not as an empty text.
    EXPECT_EQ(Call(client, tools, kToolsFace, QStringLiteral("Md5"), {QStringLiteral("x")}).errorName(),
              QString::fromLatin1(kBusErrorFailed));
}

TEST_F(AutomationBusTest, TheRootIsTheProgramsOnceItIsSet)
{
    Serve();
    QDBusConnection client = Connect(QStringLiteral("client"));
    // The root path answers from the moment the bus is started, but whatever needs the program's
    // root is refused until there is one. CreateObject does not need it: the tests above create
    // objects without a root.
    EXPECT_EQ(Call(client, kRoot, kRootFace, QStringLiteral("GetVersion")).errorName(),
              QString::fromLatin1(kBusErrorNotReady));

    ComPtr<FakeRoot> root = ComPtr<FakeRoot>::Adopt(new FakeRoot);
    // The root is set after Start, so calls have to look it up when they come in. The local
    // pointer stays for reading the fake's members further down.
    SetProgramRoot(root.Get());
    EXPECT_EQ(Ok(Call(client, kRoot, kRootFace, QStringLiteral("GetVersion"))),
              (QVariantList{QStringLiteral("2.5a")}));

    const QVariantList users = Ok(Call(client, kRoot, kRootFace, QStringLiteral("GetUsers")));
    ASSERT_EQ(users.value(0), QVariant(true));
    // A list of maps arrives still packed as a QDBusArgument, since Qt does not unpack such nested
    // types by itself; qdbus_cast does it. The ASSERT before it makes sure that there is a second
    // value.
    const auto snapshots = qdbus_cast<QList<QVariantMap>>(users[1]);
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0].value(QStringLiteral("MemoName")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(snapshots[1].value(QStringLiteral("IP")).toString(), QStringLiteral("198.18.0.3"));
    EXPECT_EQ(snapshots[1].value(QStringLiteral("Port")).toInt(), 2425);

    const QVariantList one =
        Ok(Call(client, kRoot, kRootFace, QStringLiteral("GetUser"), {QStringLiteral("198.18.0.3")}));
    ASSERT_EQ(one.value(0), QVariant(true));
    EXPECT_EQ(qdbus_cast<QVariantMap>(one[1]).value(QStringLiteral("MemoName")).toString(),
              QStringLiteral("bob"));
    // For an address nobody has, only the flag is checked.
    EXPECT_EQ(Ok(Call(client, kRoot, kRootFace, QStringLiteral("GetUser"), {QStringLiteral("198.18.0.9")}))
                  .value(0),
              QVariant(false));

    const QVariantList me = Ok(Call(client, kRoot, kRootFace, QStringLiteral("GetMyInfo")));
    EXPECT_EQ(me, (QVariantList{true, QStringLiteral("我"), QStringLiteral("host-a"),
                                QStringLiteral("198.18.0.1"), QStringLiteral("00AABBCCDDEE"), 30985}));
    EXPECT_EQ(Ok(Call(client, kRoot, kRootFace, QStringLiteral("SendMsg"),
                      {QStringLiteral("198.18.0.2"), QStringLiteral("你好"), QString()})),
              (QVariantList{true}));
    // The fake notes its arguments joined by bars; the empty third one leaves the bar at the end.
    EXPECT_EQ(root->sent, QStringLiteral("198.18.0.2|你好|"));
    // The false of the root's method comes through as a result, not as an error.
    EXPECT_EQ(Ok(Call(client, kRoot, kRootFace, QStringLiteral("OpenChat"), {QStringLiteral("198.18.0.2")})),
              (QVariantList{false}));

    // The configuration set is the program's own: what a client puts there, the plug-ins see.
    const QString config = Ok(Call(client, kRoot, kRootFace, QStringLiteral("GetConfigData")))
                               .value(0)
                               .value<QDBusObjectPath>()
                               .path();
    Ok(Call(client, config, kDataFace, QStringLiteral("SetLong"), {QStringLiteral("k"), 7}));
    // Looks straight into the fake's set, past the bus, to show that the client wrote to that very
    // set and not to a copy.
    const VARIANT* stored = root->config->Find("k");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->lVal, 7);
}

TEST_F(AutomationBusTest, AClientReachesOnlyItsOwnObjectsWithinItsBounds)
{
    AutomationLimits limits;
    // Small bounds, so that a few calls reach them: two values of 20 KB fit into 50 KB, a third
    // would make 60 KB.
    limits.objectsPerClient = 3;
    limits.bytesPerClient = 50 * 1024;
    Serve(limits);
    QDBusConnection client = Connect(QStringLiteral("client"));
    QDBusConnection stranger = Connect(QStringLiteral("stranger"));
    const QString a = Made(client, QStringLiteral("Tovik.TKData"));
    const QString b = Made(client, QStringLiteral("Tovik.TKData"));

    // Another process's objects are not there for it, neither to call nor to hand over.
    EXPECT_EQ(Call(stranger, a, kDataFace, QStringLiteral("GetCount")).errorName(),
              QString::fromLatin1(kBusErrorUnknownObject));
    const QString own = Made(stranger, QStringLiteral("Tovik.TKData"));
    // The set called is the stranger's own, so what is refused here is the path handed over as an
    // argument.
    EXPECT_EQ(
        Call(stranger, own, kDataFace, QStringLiteral("SetData"), {QStringLiteral("x"), Path(a)}).errorName(),
        QString::fromLatin1(kBusErrorUnknownObject));

    // A set may not come to hold itself, directly or through another one: it would never be freed.
    EXPECT_EQ(
        Call(client, a, kDataFace, QStringLiteral("SetData"), {QStringLiteral("self"), Path(a)}).errorName(),
        QString::fromLatin1(kBusErrorInvalidArgument));
    Ok(Call(client, a, kDataFace, QStringLiteral("SetData"), {QStringLiteral("b"), Path(b)}));
    // Since a already holds b, putting a into b would close a ring. Comparing the two paths does
    // not find this: the check has to look into what the value itself holds.
    EXPECT_EQ(
        Call(client, b, kDataFace, QStringLiteral("SetData"), {QStringLiteral("a"), Path(a)}).errorName(),
        QString::fromLatin1(kBusErrorInvalidArgument));

    // So many objects, then no more until one is released.
    const QString c = Made(client, QStringLiteral("Tovik.TKData"));
    // The sets a, b and c make three, which is the bound.
    EXPECT_EQ(Call(client, kRoot, kRootFace, QStringLiteral("CreateObject"), {QStringLiteral("Tovik.TKData")})
                  .errorName(),
              QString::fromLatin1(kBusErrorLimitReached));
    Ok(Call(client, c, kDataFace, QStringLiteral("Release")));
    // Only the kind of reply is checked; which error a released path gives is left open.
    EXPECT_EQ(Call(client, c, kDataFace, QStringLiteral("GetCount")).type(), QDBusMessage::ErrorMessage);
    const QString d = Made(client, QStringLiteral("Tovik.TKData"));
    ASSERT_FALSE(d.isEmpty());

    // So many bytes: a value too large is refused, while one replaced again and again is not counted
    // more than once. A set released but still held by another one still counts.
    const QByteArray big(80 * 1024, 'x');
    EXPECT_EQ(
        Call(client, d, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("big"), big}).errorName(),
        QString::fromLatin1(kBusErrorLimitReached));
    const QByteArray part(20 * 1024, 'x');
    // Added up, this would be 400 KB; as each value replaces the one under the same key, 20 KB are
    // counted.
    for (int i = 0; i < 20; ++i)
        Ok(Call(client, d, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("part"), part}));
    Ok(Call(client, b, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("part"), part}));
    Ok(Call(client, b, kDataFace, QStringLiteral("Release")));
    // d holds 20 KB and b another 20 KB. b was released but lives on inside a, so the two still
    // make 40 KB and this value would make 60 KB. If b no longer counted, it would fit.
    EXPECT_EQ(
        Call(client, a, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("part"), part}).errorName(),
        QString::fromLatin1(kBusErrorLimitReached));

    // A client that leaves the bus leaves nothing behind.
    const QString clientName = client.baseService();
    // What is left is a and d: c and b were released, and b does not count as an object although a
    // still holds it. The unique name had to be read while the connection was open.
    EXPECT_EQ(m_bus->ObjectsOf(clientName), 2);
    client = QDBusConnection(QStringLiteral("none"));  // the last copy: the connection closes
    // Qt keeps the connection under its name as well, so it closes only when both this entry and
    // the variable above have let go.
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    // The news that a client has left comes from the daemon through the event loop, so the count
    // can fall only while events are being pumped.
    EXPECT_TRUE(PumpUntil([&] { return m_bus->ObjectsOf(clientName) == 0; }));
    // The object must be gone from the connection's tree of paths too, not only from the count,
    // while the other client's set stays.
    EXPECT_EQ(QDBusConnection(QStringLiteral("program")).objectRegisteredAt(a), nullptr);
    EXPECT_EQ(m_bus->ObjectsOf(stranger.baseService()), 1);
}

TEST_F(AutomationBusTest, TheConfigurationSetStaysWithinItsBoundWhateverClientsComeAndGo)
{
    AutomationLimits limits;
    // With values of 6 KB, two make 12 KB and fit; a third would make 18 KB and pass the bound.
    limits.keptBytes = 16 * 1024;
    Serve(limits);
    ComPtr<FakeRoot> root = ComPtr<FakeRoot>::Adopt(new FakeRoot);
    SetProgramRoot(root.Get());
    const QByteArray part(6 * 1024, 'x');
    // Asks for the path anew for each client, as one client's paths are not there for another.
    auto config = [&](const QDBusConnection& client) {
        return Ok(Call(client, kRoot, kRootFace, QStringLiteral("GetConfigData")))
            .value(0)
            .value<QDBusObjectPath>()
            .path();
    };

    // A client leaves a set of its own inside the configuration set, which keeps it.
    {
        // The inner scope ends this variable before the connection is dropped by name, so that the
        // connection really closes and its client leaves the bus.
        QDBusConnection first = Connect(QStringLiteral("first"));
        const QString set = Made(first, QStringLiteral("Tovik.TKData"));
        Ok(Call(first, set, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("a"), part}));
        Ok(Call(first, config(first), kDataFace, QStringLiteral("SetData"),
                {QStringLiteral("kept"), Path(set)}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));

    // Another client cannot make it grow past the bound, neither directly nor through the kept set;
    // what it frees there can be used again.
    QDBusConnection second = Connect(QStringLiteral("second"));
    // The second client reaches the set that the first one made, but only by way of the
    // configuration set that holds it.
    const QString kept =
        Ok(Call(second, config(second), kDataFace, QStringLiteral("GetData"), {QStringLiteral("kept")}))
            .value(1)
            .value<QDBusObjectPath>()
            .path();
    Ok(Call(second, kept, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("b"), part}));
    EXPECT_EQ(
        Call(second, kept, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("c"), part}).errorName(),
        QString::fromLatin1(kBusErrorLimitReached));
    // The bound covers the configuration set together with all it holds, so writing beside the
    // kept set is refused just like writing into it.
    EXPECT_EQ(Call(second, config(second), kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("c"), part})
                  .errorName(),
              QString::fromLatin1(kBusErrorLimitReached));
    // Removing a brings the total from 12 KB down to 6 KB, and the next value takes it back to 12
    // KB.
    Ok(Call(second, kept, kDataFace, QStringLiteral("RemoveItem"), {QStringLiteral("a")}));
    Ok(Call(second, config(second), kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("c"), part}));

    // A client's own sets are bounded by its own bound alone.
    const QString own = Made(second, QStringLiteral("Tovik.TKData"));
    // These three values make 18 KB, more than keptBytes, and still pass because the set is not
    // part of the configuration.
    for (const char* key : {"a", "b", "c"})
        Ok(Call(second, own, kDataFace, QStringLiteral("SetBytes"), {QString::fromLatin1(key), part}));
}

TEST_F(AutomationBusTest, XmlTextsAreBoundedBeforeTheyAreMadeOrRead)
{
    AutomationLimits limits;
    // Up to 1,048,576 characters of XML and 2,097,152 bytes for each client.
    limits.xmlLength = 1 << 20;
    limits.bytesPerClient = 2 << 20;
    Serve(limits);
    QDBusConnection client = Connect(QStringLiteral("client"));

    // One set held many times by a collection: its text would be many times what the client holds.
    const QString set = Made(client, QStringLiteral("Tovik.TKData"));
    Ok(Call(client, set, kDataFace, QStringLiteral("SetBytes"), {QStringLiteral("b"), QByteArray(64 * 1024, 'x')}));
    const QString sets = Made(client, QStringLiteral("Tovik.TKDataCollection"));
    for (int i = 0; i < 10; ++i)
        Ok(Call(client, sets, kSetsFace, QStringLiteral("Add"), {Path(set)}));
    const QString text = Ok(Call(client, sets, kSetsFace, QStringLiteral("ToXML"))).value(0).toString();
    // Ten copies come to more than 655,360 characters and still pass. Twenty of the same come to
    // more than 1,310,720, which is over the bound.
    EXPECT_GT(text.size(), 10 * 64 * 1024);
    for (int i = 0; i < 10; ++i)
        Ok(Call(client, sets, kSetsFace, QStringLiteral("Add"), {Path(set)}));
    EXPECT_EQ(Call(client, sets, kSetsFace, QStringLiteral("ToXML")).errorName(),
              QString::fromLatin1(kBusErrorLimitReached));
    // The string has 524,288 characters, about 1 MB in memory, so the set may hold it. In XML each
    // & becomes the five characters of &amp; and the text would have over 2.6 million.
    Ok(Call(client, set, kDataFace, QStringLiteral("SetString"), {QStringLiteral("s"), QString(1 << 19, u'&')}));
    EXPECT_EQ(Call(client, set, kDataFace, QStringLiteral("ToXML")).errorName(),
              QString::fromLatin1(kBusErrorLimitReached));
    // The client is served on as before.
    EXPECT_FALSE(Made(client, QStringLiteral("Tovik.TKData")).isEmpty());

    // A short text of many empty sets builds far more than its characters: it is charged for them.
    const QString empty = Made(client, QStringLiteral("Tovik.TKDataCollection"));
    QString many = QStringLiteral("<TovikDataCollection>");
    for (int i = 0; i < 20000; ++i)
        many += QStringLiteral("<TovikData/>");
    many += QStringLiteral("</TovikDataCollection>");
    // The text has 20,000 times 12 characters plus 43 for the outer tags: 240,043, or 480,086
    // bytes. It is well within both bounds, so the refusal below can come only from what the sets
    // themselves are charged.
    EXPECT_LT(static_cast<std::size_t>(many.size()) * 2, limits.bytesPerClient);
    EXPECT_EQ(Call(client, empty, kSetsFace, QStringLiteral("FromXML"), {many}).errorName(),
              QString::fromLatin1(kBusErrorLimitReached));
    // A refused text leaves nothing half read: the collection is still empty.
    EXPECT_EQ(Ok(Call(client, empty, kSetsFace, QStringLiteral("GetCount"))), (QVariantList{0}));
}

TEST_F(AutomationBusTest, TheCalendarWritesTheScheduleWithinItsBound)
{
    AutomationLimits limits;
    limits.scheduleEntries = 3;
    limits.scheduleBytes = 64 * 1024;
    Serve(limits);
    QDBusConnection client = Connect(QStringLiteral("client"));
    const QString calendar = Made(client, QStringLiteral("Tovik.TKCalendar"));
    ASSERT_FALSE(calendar.isEmpty());
    // The parts of a date travel as 16-bit integers; a bare int would go out as a 32-bit one,
    // which is another D-Bus type. The list is new on each call, so callers can append further
    // arguments to it.
    const auto date = [](int y, int m, int d) {
        return QVariantList{QVariant::fromValue(short(y)), QVariant::fromValue(short(m)), QVariant::fromValue(short(d))};
    };
    EXPECT_EQ(Ok(Call(client, calendar, kCalendarFace, QStringLiteral("IsLeapYear"), {QVariant::fromValue(short(2000))})),
              (QVariantList{true}));
    EXPECT_EQ(Ok(Call(client, calendar, kCalendarFace, QStringLiteral("SolarToLunar"), date(2026, 12, 16))),
              (QVariantList{0, 2026, 11, 7}));
    EXPECT_EQ(Call(client, calendar, kCalendarFace, QStringLiteral("GetMonthDays"),
                   {QVariant::fromValue(short(2026)), QVariant::fromValue(short(2))})
                  .errorName(),
              QString::fromLatin1(kBusErrorFailed));

    // Returns the reply unchecked, since some of the calls below are meant to be refused.
    auto note = [&](int day, const QString& text) {
        return Call(client, calendar, kCalendarFace, QStringLiteral("SetDayNote"), date(2026, 12, day) << text << false);
    };
    EXPECT_EQ(Ok(note(1, QStringLiteral("一"))), (QVariantList{true}));
    EXPECT_EQ(Ok(Call(client, calendar, kCalendarFace, QStringLiteral("GetDayNote"), date(2026, 12, 1))),
              (QVariantList{true, QStringLiteral("一")}));
    // Six values, the date and 9:30:00, name the reminder. They are copied before the other
    // arguments are appended, so the same list serves to read it back.
    const QVariantList reminder = date(2026, 12, 2) << QVariant::fromValue(short(9)) << QVariant::fromValue(short(30))
                                                    << QVariant::fromValue(short(0));
    Ok(Call(client, calendar, kCalendarFace, QStringLiteral("SetReminder"),
            QVariantList(reminder) << true << QStringLiteral("开会") << false << QString() << QString() << false));
    EXPECT_EQ(Ok(Call(client, calendar, kCalendarFace, QStringLiteral("GetReminder"), reminder)).value(2),
              QVariant(QStringLiteral("开会")));
    // The third entry: notes on days 1 and 3 and a reminder on day 2. Both kinds count towards the
    // one bound.
    Ok(note(3, QStringLiteral("三")));
    // A fourth entry, or a text too long, passes the bound; an entry written again does not add.
    EXPECT_EQ(note(4, QStringLiteral("四")).errorName(), QString::fromLatin1(kBusErrorLimitReached));
    // Day 1 already has a note, so the number of entries would not grow; it is the size that is
    // refused. At one byte each, 40,960 characters would fit into 65,536 bytes, but at the two
    // bytes of a QString they take 81,920.
    EXPECT_EQ(note(1, QString(40 * 1024, u'x')).errorName(), QString::fromLatin1(kBusErrorLimitReached));
    for (int i = 0; i < 10; ++i)
        Ok(note(1, QStringLiteral("又一")));
    // The refusal has to come before anything is written: the schedule itself has no entry for day
    // 4.
    EXPECT_FALSE(FakeCalendar::notes.count({2026, 12, 4, 0, 0, 0}));

    // What was deleted since, by a client or the user, no longer counts, whatever client comes next.
    Ok(Call(client, calendar, kCalendarFace, QStringLiteral("DeleteDayNote"), date(2026, 12, 3) << false));
    // Cleared directly in the fake, where the bus takes no part. The count therefore has to be
    // taken from the schedule as it stands, not kept as a running total of what clients wrote.
    FakeCalendar::reminders.clear();
    QDBusConnection other = Connect(QStringLiteral("other"));
    const QString again = Made(other, QStringLiteral("Tovik.TKCalendar"));
    // Only the note of day 1 is left, so days 4 and 5 bring the schedule back to three entries and
    // day 6 would be the fourth. The bound belongs to the schedule, not to each client.
    for (int day : {4, 5})
        Ok(Call(other, again, kCalendarFace, QStringLiteral("SetDayNote"), date(2026, 12, day) << QStringLiteral("x") << false));
    EXPECT_EQ(Call(other, again, kCalendarFace, QStringLiteral("SetDayNote"), date(2026, 12, 6) << QStringLiteral("x") << false)
                  .errorName(),
              QString::fromLatin1(kBusErrorLimitReached));
}

TEST_F(AutomationBusTest, AnOversizedCallIsRefusedAndEveryClientIsAnsweredAfterIt)
{
    Serve();
    QDBusConnection client = Connect(QStringLiteral("client"));
    QDBusConnection other = Connect(QStringLiteral("other"));
    const QString set = Made(client, QStringLiteral("Tovik.TKData"));
    // More than a client may hold, and a message larger than what a connection reads ahead by default.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kAutomationService), set,
                                                       kDataFace, QStringLiteral("SetString"));
    // This is 75,497,472 characters, one byte each on the wire. That stays below the 128 MiB a
    // D-Bus message may have, so the message can reach the program and be refused there.
    call.setArguments({QStringLiteral("s"), QString(72 << 20, u'x')});
    // Sent without the Call helper, because so large a message may need longer than the helper's
    // 30 seconds.
    const QDBusMessage refused = client.call(call, QDBus::BlockWithGui, 120000);
    // Lets go of the huge argument before the test goes on.
    call = QDBusMessage();
    EXPECT_EQ(refused.errorName(), QString::fromLatin1(kBusErrorLimitReached))
        << refused.errorMessage().toStdString();
    // The next call of either client is answered.
    EXPECT_EQ(Ok(Call(client, set, kDataFace, QStringLiteral("GetCount"))), (QVariantList{0}));
    EXPECT_FALSE(Made(other, QStringLiteral("Tovik.TKData")).isEmpty());
}

TEST_F(AutomationBusTest, ASecondProgramFindsTheNameTakenAndGoesOn)
{
    Serve();
    // The second program needs a connection of its own: it is another connection owning the
    // service name that makes Start fail.
    AutomationBus second(Connect(QStringLiteral("second program")));
    QString reason;
    EXPECT_FALSE(second.Start(reason));
    // The reason has to name the service, so that whoever reads it knows which name was taken.
    EXPECT_TRUE(reason.contains(QString::fromLatin1(kAutomationService))) << reason.toStdString();

    // A QDBusConnection made from a name that was never connected is a valid object without a bus
    // behind it; Start has to report that by returning false.
    AutomationBus unconnected(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_FALSE(unconnected.Start(reason));
}

}  // namespace
