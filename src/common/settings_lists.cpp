// The sub-keys that hold lists of texts (other-subnet addresses, spam rules, recent contacts) and the
// key store.
#include "common/config_store.h"
#include "common/settings.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kBroadcastKey[] = "BROADCAST_STR";
constexpr char kSpamRulesKey[] = "RUBBISH_STR";
constexpr char kRecentContactsKey[] = "LASTPERSON_STR";
constexpr char kKeyStoreKey[] = "CRYPT_STR";
// FormatSpamRule and ParseSpamRule must agree on this text: rules stored with another separator
// would split into too few pieces and be dropped.
constexpr char kSpamFieldSeparator[] = "#~$#";
constexpr std::size_t kMaxRecentContacts = 10;
constexpr DWORD kMaxKeyBlob = 1024;

// The rule every new user starts with: it blocks the update notice that old IP Messenger versions
// broadcast.
constexpr char kDefaultSpamContent[] =
    "这是IPMSG V2.04 中文版自动更新消息.\r\n您正在运行旧版本,请更新您的软件.\r\n更新后本消息将不再出现!\r\n"
    "注意: ipmsg v2.00-2.02 版本中的传输文件/文件夹功能存在缓冲区溢出问题 \r\n请更新到2.03或更高版本.";

// Every piece between separators, empty ones included; the text after the last separator is a piece too.
std::vector<std::string> SplitAtEverySeparator(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(separator, start)) != std::string::npos;
         start = found + separator.size())
        pieces.push_back(text.substr(start, found - start));
    // Runs even when nothing is left, so "a#~$#b#~$#" gives "a", "b" and "", and an empty text
    // gives one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// A number outside 0 to high becomes 0 instead of being clamped: with high 3, "3" stays 3 while
// "7" and "-1" give 0, as does text that starts with no number.
int NumberWithin(const std::string& text, int high)
{
    const int value = std::atoi(text.c_str());
    return value >= 0 && value <= high ? value : 0;
}

// Piece 0 is the index FormatSpamRule wrote and is ignored; pieces 1 to 5 are required and piece 6
// is the note. "0#~$#hi#~$#1#~$#1#~$#2#~$#3#~$#x#~$#" gives content "hi", the numbers 1, 1, 2, 3
// and note "x". On false, rule is left untouched.
bool ParseSpamRule(const std::string& text, SpamRuleRecord& rule)
{
    const std::vector<std::string> pieces = SplitAtEverySeparator(text, kSpamFieldSeparator);
    if (pieces.size() < 6 || pieces[1].size() > 258) return false;
    rule = SpamRuleRecord{};
    CopyStringN(rule.content, pieces[1].c_str(), sizeof rule.content);
    rule.broadcastCondition = NumberWithin(pieces[2], 3);
    rule.matchMode = NumberWithin(pieces[3], 1);
    rule.fileCondition = NumberWithin(pieces[4], 2);
    rule.action = NumberWithin(pieces[5], 4);
    // A missing or overlong note leaves the note empty but keeps the rule, whereas overlong
    // content rejects it.
    if (pieces.size() > 6 && pieces[6].size() <= 256)
        CopyStringN(rule.note, pieces[6].c_str(), sizeof rule.note);
    return true;
}

std::string FormatSpamRule(int index, const SpamRuleRecord& rule)
{
    const std::string separator = kSpamFieldSeparator;
    return std::to_string(index) + separator + rule.content + separator +
           std::to_string(rule.broadcastCondition) + separator + std::to_string(rule.matchMode) + separator +
           std::to_string(rule.fileCondition) + separator + std::to_string(rule.action) + separator +
           rule.note + separator;
}

// The 12 hexadecimal digits of the MAC address that ends a recent contact's display text in
// parentheses ("name(00-11-22-33-44-55)"); empty when the text does not end so.
std::string RecentContactKey(const std::string& text)
{
    // The last parenthesis counts, so a name may contain its own: "Ann(home)(00-11-22-33-44-55)"
    // yields 001122334455.
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos) return {};
    std::string mac;
    for (const char c : text.substr(open))
        if (c != '(' && c != ')') mac += c;
    // 12 digits and 5 dashes make 17, so the length has to be checked before the dashes are
    // removed.
    if (mac.size() != 17) return {};
    mac.erase(std::remove(mac.begin(), mac.end(), '-'), mac.end());
    return mac;
}

}  // namespace

// The IP Messenger import runs only while the sub-key is missing. Opening it with TRUE then
// creates it, and a load that finds the key takes the stored entries alone. If the key cannot be
// created, the imported entries still reach the settings.
void ReadBroadcastList(CConfigStore& store, CSettings& settings)
{
    std::vector<std::string> entries;
    if (!store.OpenKey(kBroadcastKey, FALSE)) {
        ImportIPMsgBroadcastList(entries);
        if (!store.OpenKey(kBroadcastKey, TRUE)) {
            settings.SetBroadcastAddresses(entries);
            return;
        }
    }
    const std::vector<std::string> stored = ReadNumberedTexts(store, 200);
    store.CloseKey();
    entries.insert(entries.end(), stored.begin(), stored.end());
    settings.SetBroadcastAddresses(entries);
}

void WriteBroadcastList(CConfigStore& store, const CSettings& settings, BOOL registryStorage)
{
    if (!store.OpenKey(kBroadcastKey, TRUE)) return;
    // In registry storage a shortened list needs its tail deleted: going from five entries to
    // three, the old "3" and "4" would otherwise be read back.
    WriteNumberedTexts(store, settings.BROADCAST_STR, registryStorage);
    store.CloseKey();
}

// The default rule is added only while the sub-key is missing, so a user who removed every rule
// keeps an empty list as long as the key exists. Stored texts that do not parse are skipped.
void ReadSpamRules(CConfigStore& store, CSettings& settings)
{
    settings.RUBBISH_STR.clear();
    if (!store.OpenKey(kSpamRulesKey, FALSE)) {
        SpamRuleRecord rule;
        CopyStringN(rule.content, kDefaultSpamContent, sizeof rule.content);
        rule.matchMode = 1;
        rule.fileCondition = 2;
        rule.action = 3;
        settings.RUBBISH_STR.push_back(rule);
        if (!store.OpenKey(kSpamRulesKey, TRUE)) return;
    }
    for (const std::string& text : ReadNumberedTexts(store, 1024)) {
        SpamRuleRecord rule;
        if (ParseSpamRule(text, rule)) settings.RUBBISH_STR.push_back(rule);
    }
    store.CloseKey();
}

void WriteSpamRules(CConfigStore& store, const CSettings& settings, BOOL registryStorage)
{
    if (!store.OpenKey(kSpamRulesKey, TRUE)) return;
    std::vector<std::string> texts;
    // Indexes are renumbered from the current positions on each save; the list order itself is
    // carried by the value names.
    for (std::size_t i = 0; i < settings.RUBBISH_STR.size(); ++i)
        texts.push_back(FormatSpamRule(static_cast<int>(i), settings.RUBBISH_STR[i]));
    WriteNumberedTexts(store, texts, registryStorage);
    store.CloseKey();
}

// LASTPERSON_STR and lastPersonKeys run in parallel: entry i of one belongs to entry i of the
// other. A text without a key is therefore left out of both.
void ReadRecentContacts(CConfigStore& store, CSettings& settings)
{
    settings.LASTPERSON_STR.clear();
    settings.lastPersonKeys.clear();
    if (!store.OpenKey(kRecentContactsKey, FALSE)) return;
    for (const std::string& text : ReadNumberedTexts(store, 1024)) {
        const std::string key = RecentContactKey(text);
        if (key.empty()) continue;
        settings.LASTPERSON_STR.push_back(text);
        settings.lastPersonKeys.push_back(key);
    }
    store.CloseKey();
}

void WriteRecentContacts(CConfigStore& store, const CSettings& settings)
{
    // Deleting the whole sub-key first removes older entries, which is why WriteNumberedTexts is
    // told not to look for leftovers.
    store.DeleteKeyTree(kRecentContactsKey);
    if (!store.OpenKey(kRecentContactsKey, TRUE)) return;
    // The limit applies on saving, not on loading: 14 contacts store the first 10. For shorter
    // lists, the minimum keeps the end iterator inside the list.
    const std::size_t count = std::min(settings.LASTPERSON_STR.size(), kMaxRecentContacts);
    WriteNumberedTexts(store, {settings.LASTPERSON_STR.begin(), settings.LASTPERSON_STR.begin() + count},
                       FALSE);
    store.CloseKey();
}

// Both blobs are emptied first, so one that is absent or larger than kMaxKeyBlob ends up empty
// instead of keeping its earlier value.
void ReadKeyStore(CConfigStore& store, CSettings& settings)
{
    settings.PRIVBLOB_STR.clear();
    settings.PRIVSEED_STR.clear();
    if (!store.OpenKey(kKeyStoreKey, TRUE)) return;
    settings.PRIVBLOB_STR = ReadBinaryValue(store, "PRIVBLOB_STR", kMaxKeyBlob);
    settings.PRIVSEED_STR = ReadBinaryValue(store, "PRIVSEED_STR", kMaxKeyBlob);
    store.GetInt("PRIVTYPE_STR", &settings.PRIVTYPE_STR);
    store.CloseKey();
}

void WriteKeyStore(CConfigStore& store, const CSettings& settings)
{
    // The emptiness test comes first, so without a PRIVBLOB_STR the sub-key is neither opened nor
    // created and its stored values stay as they are.
    if (settings.PRIVBLOB_STR.empty() || !store.OpenKey(kKeyStoreKey, TRUE)) return;
    WriteBinaryValue(store, "PRIVBLOB_STR", settings.PRIVBLOB_STR);
    if (!settings.PRIVSEED_STR.empty()) WriteBinaryValue(store, "PRIVSEED_STR", settings.PRIVSEED_STR);
    store.SetInt("PRIVTYPE_STR", settings.PRIVTYPE_STR);
    store.CloseKey();
}
