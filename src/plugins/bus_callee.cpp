#include "plugins/bus_callee.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>

namespace {

void LetGoInBusThread(const QDBusConnection& connection, QDBusMessage message)
{
    QObject* here = QCoreApplication::instance();
    if (here == nullptr) return;
    // Handed over from this thread's event loop, when the call's own copies are gone, to the
    // connection's interface object, which lives in the bus's thread (and as long as the connection).
    QMetaObject::invokeMethod(
        here,
        [connection, held = std::move(message)]() mutable {
            if (QObject* busSide = connection.interface())
                QMetaObject::invokeMethod(
                    busSide, [last = std::move(held)] {}, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace

int BusCallee::qt_metacall(QMetaObject::Call call, int id, void** arguments)
{
    if (call == QMetaObject::InvokeMetaMethod) {
        auto* context = static_cast<QDBusContext*>(qt_metacast("QDBusContext"));
        if (context != nullptr && context->calledFromDBus())
            LetGoInBusThread(context->connection(), context->message());
    }
    return QObject::qt_metacall(call, id, arguments);
}
