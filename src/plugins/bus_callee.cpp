#include "plugins/bus_callee.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QEvent>

#include <utility>

namespace {

void LetGoInBusThread(BusCallee::Delivery delivery)
{
    QObject* here = QCoreApplication::instance();
    if (here == nullptr || !delivery.connection) return;
    // Handed over from this thread's event loop, once the delivery's own copies are gone, to the
    // connection's interface object, which lives in the bus's thread (and as long as the connection).
    // The bus's side takes the messages out as it runs: a queued functor is shared with the caller,
    // which may well be the one to destroy it, after the bus's thread ran it.
    QMetaObject::invokeMethod(
        here,
        [connection = *delivery.connection, held = std::move(delivery.messages)]() mutable {
            if (QObject* busSide = connection.interface())
                QMetaObject::invokeMethod(
                    busSide, [held = std::move(held)]() mutable { const auto last = std::move(held); },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace

bool BusCallee::event(QEvent* event)
{
    if (event->type() != QEvent::MetaCall) return QObject::event(event);
    // The bus delivers calls in an event that holds the message until after this returns, so the
    // hand-over starts only then; a delivery nested in a call keeps to its own messages.
    Delivery delivery;
    Delivery* outer = std::exchange(m_delivery, &delivery);
    const bool handled = QObject::event(event);
    m_delivery = outer;
    if (!delivery.messages.empty()) LetGoInBusThread(std::move(delivery));
    return handled;
}

int BusCallee::qt_metacall(QMetaObject::Call call, int id, void** arguments)
{
    if (call == QMetaObject::InvokeMetaMethod && m_delivery != nullptr) {
        auto* context = static_cast<QDBusContext*>(qt_metacast("QDBusContext"));
        if (context != nullptr && context->calledFromDBus()) {
            if (!m_delivery->connection) m_delivery->connection = context->connection();
            m_delivery->messages.push_back(context->message());
        }
    }
    return QObject::qt_metacall(call, id, arguments);
}
