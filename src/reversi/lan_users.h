#pragma once
// The users the program knows, as the LAN game needs them: read through the program's root object
// (snapshots of its buddies). A root that is missing or answers nothing gives no users.
#include "plugin_api/tk_object_model.h"

#include <QString>

#include <optional>
#include <vector>

struct LanUser {
    QString memoName;
    QString hostName;
    QString loginName;
    QString group;
    QString memoGroup;
    QString ip;
    QString version;
};

// Every known user, in the program's order.
std::vector<LanUser> ReadLanUsers(ITKRoot* root);
// The known user with this address.
std::optional<LanUser> FindLanUser(ITKRoot* root, const QString& ip);

// This program's own address as the root tells it; empty when it tells none.
QString OwnAddress(ITKRoot* root);

// Peers of version "2.4" and those that name no version run no plug-ins.
bool SupportsPlugins(const QString& version);
// The addresses to ask whether they have the game: every user that can run plug-ins, each followed
// by "|", but this program itself (the list holds it too); empty when there is none.
QString ProbeAddresses(const std::vector<LanUser>& users, const QString& ownAddress);
// "memo name(host name)", or empty for an unknown user.
QString DisplayName(const std::optional<LanUser>& user);
