#pragma once
// The base of the objects served on the session bus. A call's message comes from the bus's own
// thread to the user-interface thread and is let go there after the call. The connection stops
// reading while the messages it handed out hold more than its read-ahead bound, and only a message
// let go in the bus's thread resumes its reading: one let go here would leave the connection deaf
// for good after one oversized call. So the last hold on each call's message is given up there.
#include <QObject>

class BusCallee : public QObject {
public:
    using QObject::QObject;
    // Keeps the message of a call from the bus and hands it to the bus's thread once the call is done.
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;
};
