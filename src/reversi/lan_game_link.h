#pragma once
// The plug-in's side of the LAN game: the one game dialog of the process, and the messages it
// exchanges with the same plug-in on other hosts through its module site (sent as data sets, heard
// as the site's events). Nothing from another host acts before LanGameSession admitted it.
#include "plugin_api/tk_object_model.h"
#include "reversi/board.h"
#include "reversi/game_lan_link.h"
#include "reversi/lan_game_session.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class CGameDlg;

class LanGameLink : public GameLanLink {
public:
    // site and root (not held here) are the plug-in's; either may be null (the program offers no
    // root, or the plug-in has no site yet): then nobody is listed and names stay empty.
    LanGameLink(ITKModuleSite* site, ITKRoot* root);
    ~LanGameLink() override;
    LanGameLink(const LanGameLink&) = delete;
    LanGameLink& operator=(const LanGameLink&) = delete;

    // The dialog while it has a window, or null.
    CGameDlg* Dialog() const;
    // Creates the dialog when there is none and shows it.
    CGameDlg* OpenDialog();
    // Without asking and without telling the opponent (the plug-in is going away).
    void CloseDialog();
    // Told whenever a dialog is made, so that the library stays loaded while it lives.
    void SetDialogMade(std::function<void(CGameDlg&)> made) { m_dialogMade = std::move(made); }

    // The invite item of a chat window's plug-in menu: selection describes the chat partner.
    void InviteChatPartner(const VARIANT& selection);

    // The site's events.
    void OnDataReceived(const QString& key);
    void OnViewData(const QString& key, const QString& button);
    void OnSendDataResult(const QString& address, const QString& key, long result);

    void SendMove(const QString& to, int cell) override;
    void SendSysInfo(const QString& to, const QString& text, int type, int command) override;
    void SendChat(const QString& to, const QString& text) override;
    void ProbeAllUsers() override;
    void Invite(const QString& to) override;

private:
    void Send(const QString& to, const LanGameMessage& message);
    void Send(const QString& to, LanMessageKind kind);
    // The oldest untaken set with the key, taken; null when none. Its sender goes to sender.
    ITKData* Take(const QString& key, QString& sender);
    // Acts on the admitted messages in arrival order, from the event loop and one at a time: a box a
    // message opens is never opened inside the site's event, and what arrives while one is open waits.
    void ActOnPending();
    void OnAgreement(const QString& sender);
    void OnGameMessage(const QString& sender, const LanGameMessage& message);
    // Opens the dialog and starts the game against the host, named as the program knows it.
    void StartGameWith(const QString& ip, bool localPlaysBlack);

    // The level and colours outlive the game window.
    GameValues m_values;
    ITKModuleSite* m_site;
    ITKRoot* m_root;
    LanGameSession m_session;
    QPointer<CGameDlg> m_dialog;
    QPointer<QMessageBox> m_sentBox;  // says that an invitation from the chat's menu went out
    std::function<void(CGameDlg&)> m_dialogMade;
    struct Pending {
        QString sender;
        LanGameMessage message;
        bool agreement;
    };
    std::deque<Pending> m_pending;
    bool m_acting = false;
    // Ends with the link, and with it the calls it had asked the event loop for.
    QObject m_eventContext;
};
