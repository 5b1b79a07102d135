#pragma once
// One running program per user: a lock file in the user's runtime folder, and a local socket beside
// it through which a second start asks the first to come forward.
#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;

class SingleInstance {
public:
    // The lock and the socket are named after `name`.
    explicit SingleInstance(std::string name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, waiting at most waitMs for it. False while another start holds it.
    bool Acquire(int waitMs);
    // Serves the socket: each start that calls BringRunningForward runs onKnock here.
    void Listen(std::function<void()> onKnock);
    // Knocks on the socket of the running start; FALSE when nobody answers.
    bool BringRunningForward() const;

private:
    std::string m_lockPath;
    std::string m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onKnock;
};
