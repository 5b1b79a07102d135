#pragma once
// The base of the objects served on the session bus. A call's message comes from the bus's own
// thread to the user-interface thread and is let go there after the call. The connection stops
// reading while the messages it handed out hold more than its read-ahead bound, and only a message
// let go in the bus's thread resumes its reading: one let go here would leave the connection deaf
// for good after one oversized call. So the last hold on each call's message is given up there.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <optional>
#include <vector>

class BusCallee : public QObject {
public:
    using QObject::QObject;
    // Keeps the message of each call the bus delivers and, once the delivery is over, hands the
    // messages to the bus's thread.
    bool event(QEvent* event) override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

    // The calls of one delivery from the bus. In a vector, as QDBusMessage has no move constructor:
    // a message "moved" alone is copied, and the copy left behind may well be the last to go.
    struct Delivery {
        std::optional<QDBusConnection> connection;
        std::vector<QDBusMessage> messages;
    };

private:
    // The delivery under way; null outside one.
    Delivery* m_delivery = nullptr;
};
