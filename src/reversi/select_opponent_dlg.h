#pragma once
// The choice of a LAN opponent: the users whose game answered the probe, one row each as the answers
// come; OK invites the one selected.
#include "reversi/buddy_list_ctrl.h"

#include <QDialog>

class GameLanLink;

class CSelectOpponentDlg : public QDialog {
    Q_OBJECT
public:
    CSelectOpponentDlg(GameLanLink* lan, QWidget* parent = nullptr);

    CBuddyListCtrl& list() { return *m_list; }
    void AddBuddyRow(const QString& memoName, const QString& hostName, const QString& loginName,
                     const QString& group, const QString& memoGroup, const QString& ip);

public slots:
    void accept() override;

private:
    GameLanLink* m_lan;
    CBuddyListCtrl* m_list;
};
