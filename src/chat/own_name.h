#pragma once
// The user's own display name as the chat windows show it: the nickname, or the login name when the
// nickname is empty, with the absence text in brackets while the user is absent.
#include <string>

class CSettings;
class CMsgManager;

std::string FormatOwnDisplayName(const CSettings* settings, const CMsgManager* manager);
