/*
 * Turns the program's COM buddy objects into plain LanUser values, so callers hold no interface
 * pointers. ReadLanUsers and FindLanUser both pass each object to ReadBuddy, which releases only
 * the interface it queried; the dispatch pointer stays with the caller to release. ProbeAddresses
 * then works on the values alone, filtering them with SupportsPlugins.
 */
#include "reversi/lan_users.h"

#include "reversi/com_query.h"
#include "reversi/com_text.h"

using namespace Qt::StringLiterals;

namespace {


// The getter is a member pointer, so one helper serves all seven fields. A failed getter gives an
// empty text, and the user is still listed.
QString Text(ITKBuddy* buddy, HRESULT (ITKBuddy::*getter)(BSTR*))
{
    BSTR text = nullptr;
    if (FAILED((buddy->*getter)(&text))) return {};
    const QString value = FromBstr(text);
    SysFreeString(text);
    return value;
}

std::optional<LanUser> ReadBuddy(IDispatch* object)
{
    ITKBuddy* buddy = QueryAs<ITKBuddy>(object, IID_ITKBuddy);
    if (buddy == nullptr) return std::nullopt;
    LanUser user;
    user.memoName = Text(buddy, &ITKBuddy::GetMemoName);
    user.hostName = Text(buddy, &ITKBuddy::GetHostName);
    user.loginName = Text(buddy, &ITKBuddy::GetLoginName);
    user.group = Text(buddy, &ITKBuddy::GetGroup);
    user.memoGroup = Text(buddy, &ITKBuddy::GetMemoGroup);
    user.ip = Text(buddy, &ITKBuddy::GetIP);
    user.version = Text(buddy, &ITKBuddy::GetVersion);
    buddy->Release();
    return user;
}

}  // namespace

std::vector<LanUser> ReadLanUsers(ITKRoot* root)
{
    std::vector<LanUser> users;
    IDispatch* answer = nullptr;
    if (root == nullptr || root->GetUsers(&answer) != S_OK) return users;
    ITKBuddyCollection* collection = QueryAs<ITKBuddyCollection>(answer, IID_ITKBuddyCollection);
    answer->Release();
    if (collection == nullptr) return users;
    std::int32_t count = 0;
    // An unreadable count becomes 0 rather than an early return, so the collection is still
    // released below.
    if (collection->GetCount(&count) != S_OK) count = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        IDispatch* item = nullptr;
        // Items that cannot be read are skipped, so the result can be shorter than the count.
        if (collection->Item(i, &item) != S_OK || item == nullptr) continue;
        if (std::optional<LanUser> user = ReadBuddy(item)) users.push_back(*std::move(user));
        item->Release();
    }
    collection->Release();
    return users;
}

std::optional<LanUser> FindLanUser(ITKRoot* root, const QString& ip)
{
    IDispatch* answer = nullptr;
    if (root == nullptr || root->GetUser(ToBstr(ip).get(), &answer) != S_OK || answer == nullptr)
        return std::nullopt;
    std::optional<LanUser> user = ReadBuddy(answer);
    answer->Release();
    return user;
}

QString OwnAddress(ITKRoot* root)
{
    // Starts as null pointers, which SysFreeString accepts, so the loop below can free all four
    // whether or not the call was made.
    BSTR texts[4] = {};
    std::int32_t port = 0;
    const bool told = root != nullptr && root->GetMyInfo(&texts[0], &texts[1], &texts[2], &texts[3], &port) == S_OK;
    const QString address = told ? FromBstr(texts[2]) : QString();
    for (BSTR text : texts)
        SysFreeString(text);
    return address;
}

bool SupportsPlugins(const QString& version)
{
    return !version.isEmpty() && version != u"2.4"_s;
}

QString ProbeAddresses(const std::vector<LanUser>& users, const QString& ownAddress)
{
    QString addresses;
    for (const LanUser& user : users) {
        // With own address A and plug-in users A, B and C, the result is "B|C|".
        if (SupportsPlugins(user.version) && !user.ip.isEmpty() && user.ip != ownAddress)
            addresses += user.ip + u'|';
    }
    return addresses;
}

QString DisplayName(const std::optional<LanUser>& user)
{
    return user ? u"%1(%2)"_s.arg(user->memoName, user->hostName) : QString();
}
