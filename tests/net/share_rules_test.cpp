/*
 * Checks which shared files and folders a peer may see and fetch, by building small trees on the
 * real disk and sending request text through the listing and download functions. A share is a
 * number, a path and pins, which record the folders on the way to it and, for a shared folder, the
 * folder itself. A request has to name the share's number and the last-write time the peer saw,
 * and its path has to stay inside the share. The tests therefore take the time token from the very
 * item asked for, so that a refusal comes from the rule under test. Later tests swap folders after
 * pinning, or damage the stored pin text, and look at the reason given for the refusal.
 */
#include "net/share_rules.h"

#include "common/date_time_text.h"
#include "net/engine/share_listing.h"
#include "net/share_pins.h"
#include "platform/folder_tree_walk.h"
#include "platform/own_places.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// "%H:%M" of a path's last write, as a peer saw it listed.
std::string ShareTimeToken(const std::string& path)
{
    // An item that cannot be read gives an empty token. A test expecting a refusal must therefore
    // ask for something that exists at that moment, or it would pass for the wrong reason.
    FileFindData info;
    return ReadFileInfo(path, info) ? FormatLocalTime(info.lastWriteTime, "%H:%M") : std::string();
}

// Keeps the order of the items, so the comparisons below also check that offers come in the order
// of the request.
std::vector<std::string> PathsOf(const std::vector<RequestedItem>& items)
{
    std::vector<std::string> paths;
    for (const RequestedItem& item : items)
        paths.push_back(item.walked.Path());
    return paths;
}

// A share as the user added it: its path pinned now.
LocalShare Pinned(int number, const std::string& path)
{
    // The pins are taken from what stands at the path during this call, so build the tree first
    // and swap things afterwards. PinShare's result is ignored here because some tests need shares
    // that are refused, such as "/".
    LocalShare share{number, path, {}};
    PinShare(path, share.pins);
    return share;
}

// A missing request means that the body was refused. It differs from an empty request, which was
// accepted with nothing after the password.
struct PasswordCase {
    const char* name;
    const char* body;
    const char* stored;
    bool exempt;
    std::optional<std::string> request;
};

TEST(SharePasswordRule, TakesTheRequestOnlyBehindTheRightScrambledPassword)
{
    // The body is divided at "||" only, so the "::" and the colon of the time inside a request do
    // no harm. "pw||x||y" has three parts and is refused although its first part matches, and
    // "pw||" passes with an empty request.
    const PasswordCase cases[] = {
        {"open shares, no password part", "1::12:00::\\pub", "", false, "1::12:00::\\pub"},
        {"password set, none given", "1::12:00::\\pub", "pw", false, std::nullopt},
        {"password set, none given, exempt group", "1::12:00::\\pub", "pw", true, "1::12:00::\\pub"},
        {"right password", "pw||1::12:00::\\pub", "pw", false, "1::12:00::\\pub"},
        {"wrong password", "px||1::12:00::\\pub", "pw", false, std::nullopt},
        {"a longer password that begins like it", "pw2||x", "pw", false, std::nullopt},
        {"password differs in case", "PW||x", "pw", false, std::nullopt},
        {"more than two parts", "pw||x||y", "pw", false, std::nullopt},
        {"right password, nothing after it", "pw||", "pw", false, ""},
        {"an empty password part matches open shares", "||x", "", false, "x"},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TakeSharePassword(c.body, c.stored, c.exempt), c.request);
    }
}

TEST(LocalShareList, TakesEntriesOfExactlyANumberAndAPath)
{
    // Entries are divided at "||" and then at "::". "3::/srv/a::b" yields three pieces instead of
    // two, so the whole entry is dropped; cutting it would share /srv/a, a folder the user did not
    // choose.
    const struct {
        const char* name;
        const char* stored;
        std::vector<std::pair<int, std::string>> shares;
    } cases[] = {
        {"two entries", "3::/srv/pub||7::/srv/docs/a.txt", {{3, "/srv/pub"}, {7, "/srv/docs/a.txt"}}},
        {"a path holding \"::\" is skipped, not cut", "3::/srv/a::b||4::/srv/c", {{4, "/srv/c"}}},
        {"a path ending in \"::\" followed by more", "5::/srv/a::x::y", {}},
        {"no path", "6::||7", {}},
        {"empty pieces between entries", "||1::/srv/a||||2::/srv/b", {{1, "/srv/a"}, {2, "/srv/b"}}},
        {"nothing stored", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, std::string>> parsed;
        // The pin text is empty because only the number and the path are compared here.
        for (const LocalShare& share : ParseLocalShares(c.stored, "")) parsed.emplace_back(share.number, share.path);
        EXPECT_EQ(parsed, c.shares);
    }
}

// Share 1 is the folder pub and share 2 the file note.txt. The folders secret and pubsecret stand
// beside pub and belong to no share, so anything from them in an answer is a leak.
class ShareRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = FreshTestFolder();
        for (const char* folder : {"pub/sub", "pub/empty", "secret", "pubsecret"})
            fs::create_directories(root + "/" + folder);
        for (const char* file : {"pub/a.txt", "pub/sub/b.txt", "secret/key.txt", "pubsecret/x.txt", "note.txt"})
            std::ofstream(root + "/" + file) << "data";
        // Both links sit inside the share but point outside it, at a folder and at a file, so each
        // listing of pub has to leave them out.
        fs::create_directory_symlink(root + "/secret", root + "/pub/out");
        fs::create_symlink(root + "/secret/key.txt", root + "/pub/key-link.txt");
        // Pinning comes last, once the items exist. Tests may still add entries inside pub
        // afterwards, since that leaves the folder itself the same item.
        shares = {Pinned(1, root + "/pub"), Pinned(2, root + "/note.txt")};
    }

    // Reads the time at each call. Adding or removing entries changes a folder's last write, so
    // take the token after the tree is in its final state.
    std::string Token(const std::string& relative) const { return ShareTimeToken(root + "/" + relative); }
    std::string ListFolder(const std::string& number, const std::string& token, const std::string& path) const
    {
        // A listing request is the share number, the time token and the backslash path, joined by
        // "::".
        return BuildSharedFolderListing(shares, number + "::" + token + "::" + path);
    }

    // Everything a peer can ask of the first share of list is refused, for that reason: its entry in
    // the share list, its download, its listing and a download of file inside it.
    void ExpectRefusedEverywhere(const std::vector<LocalShare>& list, const std::string& item,
                                 const std::string& file, ShareRefusal refusal) const
    {
        // Only the first share is tested, so no other share of the list may have its number and
        // hold the same folder. Both item and item/file must exist under root, because their
        // current times are sent as tokens: the time then matches and the refusal must come from
        // the share itself.
        const std::string number = std::to_string(list[0].number);
        // Peers name a folder by the share's last path component: "team/pub" becomes "\pub".
        const std::string name = "\\" + fs::path(item).filename().string();
        EXPECT_EQ(RefusalOf(list[0]), refusal);
        EXPECT_NE(std::string(RefusalText(refusal)), "");
        EXPECT_TRUE(
            ResolveRequestedFolderItems(list, name + ">" + number + "<" + Token(item + "/" + file) + "<" + file).empty());
        EXPECT_TRUE(ResolveRequestedShares(list, number + "_" + Token(item)).empty());
        EXPECT_EQ(BuildSharedFolderListing(list, number + "::" + Token(item) + "::" + name), "");
        FileFindData entry;
        std::uint64_t size = 0;
        EXPECT_FALSE(ReadShareItem(list[0], 500, entry, size));
    }

    std::string root;
    std::vector<LocalShare> shares;
};

// Takes the second field of each "||" entry. In "1::a.txt::1::4::" the name starts at 3 and the
// next "::" is at 8, so five characters are taken. Each piece needs a number and "::" before the
// name, so do not pass an empty listing or one that ends with "||".
std::vector<std::string> Names(const std::string& listing)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= listing.size()) {
        // Without a further separator the entry runs to the end of the text, and the start set two
        // beyond it ends the loop.
        const std::size_t end = std::min(listing.find("||", start), listing.size());
        const std::string entry = listing.substr(start, end - start);
        const std::size_t from = entry.find("::") + 2;
        names.push_back(entry.substr(from, entry.find("::", from) - from));
        start = end + 2;
    }
    return names;
}

TEST_F(ShareRulesTest, AFolderOfAShareIsListedWithoutWhatLeadsOutOfIt)
{
    const std::string listing = ListFolder("1", Token("pub"), "\\pub");
    std::vector<std::string> names = Names(listing);
    // Sorted so that this check does not depend on the order in which the folder was read.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"..", "a.txt", "empty", "sub"}));
    // After the name come 1 for a file and its size, the four bytes of "data". A folder has 0
    // there, and the 4 expected for sub equals the bytes of the one file inside it.
    EXPECT_NE(listing.find("1::a.txt::1::4::"), std::string::npos);
    EXPECT_NE(listing.find("1::sub::0::4::"), std::string::npos);

    // Spaces around the path are ignored, and an empty folder still lists the ".." entry.
    EXPECT_EQ(Names(ListFolder("1", Token("pub/empty"), " \\pub\\empty ")), std::vector<std::string>{".."});
    EXPECT_EQ(ListFolder("1", Token("pub/empty"), "\\pub\\empty").rfind("1::..::0::0::", 0), 0u);
}

TEST_F(ShareRulesTest, RequestsThatLeaveTheShareOrMissItsTimeGetNothing)
{
    // Nearly every case sends the real time of the place it tries to reach, so the number or the
    // path has to be what refuses it. The "pubsecret" case would get through if the share's path
    // were compared only as a text prefix.
    const struct {
        const char* name;
        std::string number, token, path;
    } cases[] = {
        {"climbing out with ..", "1", Token("secret"), "\\pub\\..\\secret"},
        {"a sibling folder", "1", Token("secret"), "\\secret"},
        {"a sibling whose name begins like the share", "1", Token("pubsecret"), "\\pubsecret"},
        {"a link leading out of the share", "1", Token("secret"), "\\pub\\out"},
        {"an absolute path", "1", ShareTimeToken("/etc"), "/etc"},
        {"a name with '/'", "1", Token("secret"), "\\pub/../secret"},
        {"a drive path", "1", Token("secret"), "C:\\secret"},
        {"the parent folder itself", "1", ShareTimeToken(root), "\\"},
        {"a dot component", "1", Token("pub"), "\\pub\\.\\sub"},
        {"a share number that does not exist", "7", Token("pub"), "\\pub"},
        {"another time", "1", Token("pub") == "00:00" ? "00:01" : "00:00", "\\pub"},
        {"a file share", "2", Token("note.txt"), "\\note.txt"},
    };
    // A refused listing is empty text, without even the ".." entry that an empty folder gives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListFolder(c.number, c.token, c.path), "");
    }
    // A request of two pieces, without the path, is refused even when its number and time are
    // right.
    EXPECT_EQ(BuildSharedFolderListing(shares, "1::" + Token("pub")), "");
}

TEST_F(ShareRulesTest, TheSecondShareOfANumberIsTriedWhenTheFirstDoesNotHoldTheFolder)
{
    // Two shares now have number 1. The first, pub, does not hold "\secret", and the search must
    // go on to the second instead of ending at the first match of the number.
    shares.push_back(Pinned(1, root + "/secret"));
    EXPECT_EQ(Names(ListFolder("1", Token("secret"), "\\secret")), (std::vector<std::string>{"..", "key.txt"}));
}

TEST_F(ShareRulesTest, ListingsKeepFullSizesAndStopAtAWholeEntryBelowTheirRoom)
{
    {
        // The inner block closes the stream, so the file exists and is no longer open when it is
        // resized.
        std::ofstream big(root + "/pub/sub/big.bin");
    }
    // Five billion is above 4,294,967,295, so a size passed through 32 bits anywhere would show up
    // as a different number.
    fs::resize_file(root + "/pub/sub/big.bin", 5'000'000'000ULL);
    EXPECT_NE(ListFolder("1", Token("pub/sub"), "\\pub\\sub").find("::big.bin::1::5000000000::"),
              std::string::npos);

    // Each name has 45 to 47 characters, so the 400 names alone take over 18,000 characters and
    // the listing has to be cut.
    fs::create_directories(root + "/pub/many");
    for (int i = 0; i < 400; ++i)
        std::ofstream(root + "/pub/many/" + std::string(40, 'n') + std::to_string(i) + ".txt") << "x";
    const std::string listing = ListFolder("1", Token("pub/many"), "\\pub\\many");
    // The upper bound leaves one byte spare below the room. The lower bound shows that the listing
    // was filled before it stopped, not given up early.
    EXPECT_LT(listing.size() + 1, 15984u);
    EXPECT_GT(listing.size(), 15000u);
    // A cut listing ends with a whole entry and the separator that followed it.
    ASSERT_EQ(listing.substr(listing.size() - 2), "||");
    // Removes the closing separator so that the search for the last "||" finds the start of the
    // final entry.
    const std::string body = listing.substr(0, listing.size() - 2);
    const std::string last = body.substr(body.rfind("||") + 2);
    // The names here hold no colon, so a whole entry always has ten: eight from the four "::" seen
    // above and two in what follows. A smaller count means that the entry was cut inside.
    EXPECT_EQ(std::count(last.begin(), last.end(), ':'), 10) << last;
}

TEST_F(ShareRulesTest, DownloadRequestsOfferOnlyWhatLiesInsideAShareWithTheTimeThePeerSaw)
{
    // Picks a minute that cannot be the real one: normally 00:00, or 00:01 when the file was
    // written at 00:00.
    const std::string stale = Token("note.txt") == "00:00" ? "00:01" : "00:00";
    // Shares are asked for as number_time, divided by ";". The space before the second is
    // accepted, while the wrong time, the unknown number 7 and the piece without "_" are each
    // dropped without spoiling the others.
    EXPECT_EQ(PathsOf(ResolveRequestedShares(shares, "2_" + Token("note.txt") + "; 1_" + Token("pub") +
                                                         ";2_" + stale + ";7_" + Token("pub") + ";bad")),
              (std::vector<std::string>{root + "/note.txt", root + "/pub"}));

    // Items inside a folder follow "folder>" as number<time<name. The climbing name and the link
    // carry the true time of the secret file, so only their names can refuse them.
    const std::string items = "1<" + Token("pub/a.txt") + "<a.txt;1<" + Token("secret/key.txt") +
                              "<..\\secret\\key.txt;1<" + Token("secret/key.txt") + "<key-link.txt;1<" +
                              Token("pub/sub") + "<sub;1<" + stale + "<a.txt";
    EXPECT_EQ(PathsOf(ResolveRequestedFolderItems(shares, "\\pub>" + items)),
              (std::vector<std::string>{root + "/pub/a.txt", root + "/pub/sub"}));
    // The folder "\" stands for the level at which the shares themselves are listed. The two
    // shares can be taken from it, but secret, which lies in the same place on disk, cannot.
    EXPECT_EQ(PathsOf(ResolveRequestedFolderItems(shares, "\\>2<" + Token("note.txt") + "<note.txt;1<" +
                                                              Token("pub") + "<pub;1<" + Token("secret") +
                                                              "<secret")),
              (std::vector<std::string>{root + "/note.txt", root + "/pub"}));
    EXPECT_TRUE(ResolveRequestedFolderItems(shares, "\\secret>1<" + Token("secret/key.txt") + "<key.txt").empty());
    // Without ">" there is no folder part, so nothing is offered.
    EXPECT_TRUE(ResolveRequestedFolderItems(shares, "no separator").empty());
}

// A link anywhere on the walk refuses, the shared item itself included: a link put where the share
// was is neither listed nor offered, a link inside it (even one that stays inside) is not listed and
// not offered, and what is offered records the item the walk reached.
TEST_F(ShareRulesTest, ALinkOnTheWayRefusesTheShareItsFolderAndItsItems)
{
    fs::create_symlink(root + "/pub/a.txt", root + "/pub/inside-link.txt");
    // Still the same four entries as before the new link, although its target lies inside the
    // share.
    EXPECT_EQ(Names(ListFolder("1", Token("pub"), "\\pub")).size(), 4u) << "..  a.txt empty sub";
    // Sends the time of the link's target, so a walk that followed the link would find the time
    // matching and offer the file.
    EXPECT_TRUE(
        ResolveRequestedFolderItems(shares, "\\pub>1<" + Token("pub/a.txt") + "<inside-link.txt").empty());

    const std::vector<RequestedItem> offered =
        ResolveRequestedFolderItems(shares, "\\pub>1<" + Token("pub/a.txt") + "<a.txt");
    ASSERT_EQ(offered.size(), 1u);
    // The device and inode are compared with the file on disk, because a path alone would not tell
    // whether something else was put there after the check.
    struct stat file {};
    ASSERT_EQ(stat((root + "/pub/a.txt").c_str(), &file), 0);
    EXPECT_EQ(offered[0].walked.inode, file.st_ino);
    EXPECT_EQ(offered[0].walked.device, file.st_dev);
    EXPECT_EQ(offered[0].size, 4u);

    fs::rename(root + "/pub", root + "/pub.real");
    fs::create_directory_symlink(root + "/secret", root + "/pub");
    FileFindData entry;
    std::uint64_t size = 0;
    EXPECT_FALSE(ReadShareItem(shares[0], 500, entry, size));
    // The other share is still readable: its own path has no link, so the refusal stays with the
    // share that was replaced.
    EXPECT_TRUE(ReadShareItem(shares[1], 500, entry, size));
    // The token is that of the folder behind the link, the time that would match if the link were
    // followed.
    EXPECT_EQ(ListFolder("1", Token("secret"), "\\pub"), "");
    EXPECT_TRUE(ResolveRequestedShares(shares, "1_" + Token("secret")).empty());
    EXPECT_TRUE(
        ResolveRequestedFolderItems(shares, "\\pub>1<" + Token("secret/key.txt") + "<key.txt").empty());
}

// The share's own path is pinned: a folder above the share swapped for a link to a folder holding an
// item of the share's name, or for another folder, refuses the share everywhere and says why; the
// share is served again once its path is what was pinned.
TEST_F(ShareRulesTest, AFolderAboveTheShareSwappedRefusesTheShare)
{
    fs::create_directories(root + "/team/pub");
    std::ofstream(root + "/team/pub/x.txt") << "inside";
    // Has the same inner names as team, so after the swap every requested path still resolves and
    // only the pins can tell the difference.
    fs::create_directories(root + "/private/pub");
    std::ofstream(root + "/private/pub/x.txt") << "PRIVATE";
    const std::vector<LocalShare> team = {Pinned(1, root + "/team/pub")};
    const std::string fileRequest = "\\pub>1<" + Token("team/pub/x.txt") + "<x.txt";
    // Shows that the request works before the swap; without this the refusals below could come
    // from a malformed request.
    ASSERT_EQ(PathsOf(ResolveRequestedFolderItems(team, fileRequest)).size(), 1u);
    EXPECT_EQ(RefusalOf(team[0]), ShareRefusal::kNone);

    fs::rename(root + "/team", root + "/team.real");
    fs::create_directory_symlink(root + "/private", root + "/team");
    const struct {
        const char* name;
        ShareRefusal refusal;
    } swaps[] = {{"the parent swapped for a link", ShareRefusal::kLinkOnPath},
                 {"the parent swapped for another folder", ShareRefusal::kPathChanged}};
    // The order of the two cases matters, since the second starts from the link the first leaves
    // behind. Removing "team" deletes only the link, and the private folder then takes its name,
    // so no link is left on the path and the reason changes.
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.name);
        if (swap.refusal == ShareRefusal::kPathChanged) {
            fs::remove(root + "/team");
            fs::rename(root + "/private", root + "/team");
        }
        ExpectRefusedEverywhere(team, "team/pub", "x.txt", swap.refusal);
    }
    // Renaming keeps a folder's identity, so putting the original back satisfies the old pins
    // without pinning again.
    fs::rename(root + "/team", root + "/private");
    fs::rename(root + "/team.real", root + "/team");
    EXPECT_EQ(RefusalOf(team[0]), ShareRefusal::kNone);
    EXPECT_EQ(PathsOf(ResolveRequestedFolderItems(team, fileRequest)).size(), 1u);
}

// The shared folder is pinned itself: another folder of its name put in its place is refused everywhere
// and says why. A shared file saved anew (a new file renamed over it) is still served, but a folder in
// a shared file's place is another item and is refused.
TEST_F(ShareRulesTest, AnotherItemInTheSharedItemsPlaceIsRefused)
{
    // The replacement copies the names inside pub, so requests by name and time still fit it and
    // only its identity differs.
    fs::create_directories(root + "/other/sub");
    std::ofstream(root + "/other/a.txt") << "OTHER";
    std::ofstream(root + "/other/sub/b.txt") << "OTHER";
    fs::rename(root + "/pub", root + "/pub.real");
    fs::rename(root + "/other", root + "/pub");
    ExpectRefusedEverywhere(shares, "pub", "a.txt", ShareRefusal::kItemChanged);
    // Below it too, where the walk enters the shared folder on the way.
    EXPECT_EQ(ListFolder("1", Token("pub/sub"), "\\pub\\sub"), "");
    EXPECT_TRUE(ResolveRequestedFolderItems(shares, "\\pub\\sub>1<" + Token("pub/sub/b.txt") + "<b.txt").empty());
    fs::rename(root + "/pub", root + "/other");
    fs::rename(root + "/pub.real", root + "/pub");
    EXPECT_EQ(RefusalOf(shares[0]), ShareRefusal::kNone);
    EXPECT_EQ(PathsOf(ResolveRequestedFolderItems(shares, "\\pub\\sub>1<" + Token("pub/sub/b.txt") + "<b.txt")),
              std::vector<std::string>{root + "/pub/sub/b.txt"});

    // The renamed file is a new item with another inode. It is still served because the pins of a
    // shared file end at the folder that holds it.
    std::ofstream(root + "/note.txt.new") << "saved anew";
    fs::rename(root + "/note.txt.new", root + "/note.txt");
    EXPECT_EQ(RefusalOf(shares[1]), ShareRefusal::kNone);
    EXPECT_EQ(PathsOf(ResolveRequestedShares(shares, "2_" + Token("note.txt"))),
              std::vector<std::string>{root + "/note.txt"});
    fs::rename(root + "/note.txt", root + "/note.txt.real");
    fs::rename(root + "/other", root + "/note.txt");
    // The folder moved here contains a.txt, so the helper's requests name an item that exists and
    // carry its real time.
    ExpectRefusedEverywhere({shares[1]}, "note.txt", "a.txt", ShareRefusal::kItemChanged);
}

// The program's own places are no part of any share: left out of listings and of the serving walk,
// refused as items below a share and as shares, and named for the share settings; told by device and
// inode, so a link to one is no way in either.
TEST_F(ShareRulesTest, TheProgramsOwnPlacesAreLeftOutOfEveryShare)
{
    fs::create_directories(root + "/pub/own/keys");
    std::ofstream(root + "/pub/own/keys/secret") << "KEY";
    std::ofstream(root + "/pub/log.tql") << "LOG";
    fs::create_directory_symlink(root + "/pub/own", root + "/pub/own-link");
    // A place is registered under a label and is known to the share functions without being passed
    // to them. It therefore outlasts this fixture and has to be taken out again at the end of the
    // test.
    SetOwnPlace("test folder", root + "/pub/own");
    SetOwnPlace("test log", root + "/pub/log.tql");
    std::vector<std::string> names = Names(ListFolder("1", Token("pub"), "\\pub"));
    // Compared without sorting, so this also checks that ".." comes first and the rest follow by
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{"..", "a.txt", "empty", "sub"}));
    EXPECT_EQ(ListFolder("1", Token("pub/own"), "\\pub\\own"), "");
    EXPECT_TRUE(ResolveRequestedFolderItems(shares, "\\pub>1<" + Token("pub/own") + "<own").empty());
    EXPECT_TRUE(ResolveRequestedFolderItems(shares, "\\pub>1<" + Token("pub/log.tql") + "<log.tql").empty());
    EXPECT_TRUE(
        ResolveRequestedFolderItems(shares, "\\pub\\own>1<" + Token("pub/own/keys") + "<keys").empty());
    EXPECT_EQ(OwnPlacesInShare(shares[0]), (std::vector<std::string>{root + "/pub/own", root + "/pub/log.tql"}));
    EXPECT_TRUE(OwnPlacesInShare(shares[1]).empty());
    // The middle path is not registered itself; it is refused because it lies below a registered
    // folder.
    for (const std::string& path : {root + "/pub/own", root + "/pub/own/keys", root + "/pub/log.tql"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RefusalOf(Pinned(3, path)), ShareRefusal::kOwnPlace);
    }

    FolderTreeWalk walk;
    std::vector<std::string> skipped;
    // The walk starts from an open folder descriptor instead of a share, so this checks that the
    // serving walk leaves out own places and links by itself, not only the listing.
    walk.EnterTop(open((root + "/pub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), root + "/pub", skipped);
    std::vector<std::string> streamed;
    for (const FileFindData& entry : walk.Innermost().entries) streamed.push_back(entry.name);
    EXPECT_EQ(streamed, (std::vector<std::string>{"a.txt", "empty", "sub"}));

    // An empty path removes the place of that label. The checks after it show that own was hidden
    // by the registration alone and can be listed and shared again.
    SetOwnPlace("test folder", "");
    SetOwnPlace("test log", "");
    names = Names(ListFolder("1", Token("pub"), "\\pub"));
    EXPECT_NE(std::find(names.begin(), names.end(), "own"), names.end());
    EXPECT_EQ(RefusalOf(Pinned(3, root + "/pub/own")), ShareRefusal::kNone);
}

TEST(LocalShareListing, ListsExistingSharesOnce)
{
    // The home folder serves as a folder that exists, so the test needs HOME to be set.
    const std::string home = std::getenv("HOME");
    // Share 2 does not exist and share 3 repeats the path of share 1. One entry has to remain,
    // under the first number, hence no "||" in the listing.
    const std::string stored = "1::" + home + "||2::" + home + "/missing||3::" + home;
    const std::string listing = BuildShareListing(ParseLocalShares(stored, PinUnpinnedShares(stored, "")));
    EXPECT_EQ(listing.rfind("1::", 0), 0u) << listing;
    EXPECT_EQ(listing.find("||"), std::string::npos) << listing;
    EXPECT_NE(listing.find("::0::"), std::string::npos) << listing;
    EXPECT_EQ(BuildShareListing({}), "");
}

TEST(ShareRefusals, TheRootFolderAndSharesWithoutPinsAreRefused)
{
    EXPECT_EQ(RefusalOf(Pinned(1, "/")), ShareRefusal::kRootFolder);
    // A relative path gets the same refusal as "/", since neither gives a named item that can be
    // reached from the root.
    EXPECT_EQ(RefusalOf({1, "relative/path", {}}), ShareRefusal::kRootFolder);
    EXPECT_TRUE(ResolveRequestedShares({Pinned(1, "/")}, "1_00:00").empty());
    const std::string folder = FreshTestFolder();
    fs::create_directories(folder + "/pub");
    // The folder exists and could be read, so only the empty pins can be the cause of the refusal.
    const LocalShare unpinned{1, folder + "/pub", {}};
    FileFindData entry;
    std::uint64_t size = 0;
    EXPECT_FALSE(ReadShareItem(unpinned, 500, entry, size)) << "never served without pins";
    // Shares stored without pins are pinned at first sight; pins of paths no longer shared go.
    const std::string pins = PinUnpinnedShares("1::" + folder + "/pub", "/gone::1.2");
    EXPECT_NE(pins.find(folder + "/pub::"), std::string::npos) << pins;
    EXPECT_EQ(pins.find("/gone"), std::string::npos) << pins;
    const std::vector<LocalShare> loaded = ParseLocalShares("1::" + folder + "/pub", pins);
    ASSERT_EQ(loaded.size(), 1u);
    // Pins that went through the stored text must equal those taken directly, or a share would be
    // refused after its settings are loaded again.
    EXPECT_EQ(loaded[0].pins, Pinned(1, folder + "/pub").pins);
    EXPECT_TRUE(ReadShareItem(loaded[0], 500, entry, size));
}

// Pins stored before shared folders were pinned themselves end at each share's folder: a shared folder
// gets its own pin at the first read, a shared file none; once stored so, a folder put where a shared
// file was is not pinned in its stead.
TEST(ShareRefusals, SharedFoldersStoredWithoutTheirOwnPinsArePinnedAtFirstRead)
{
    const std::string folder = FreshTestFolder();
    fs::create_directories(folder + "/pub");
    std::ofstream(folder + "/note.txt") << "data";
    FolderPins placePins;
    // These pins reach only the folder that holds both shares, which is why the same list fits the
    // folder and the file.
    ASSERT_TRUE(FolderDescriptor::PinResolvedPath(folder, placePins).IsOpen());
    const std::string info = "1::" + folder + "/pub||2::" + folder + "/note.txt";
    // The joined text begins with a marker entry. Cutting up to and including the first "||"
    // removes it and leaves the pins of the shares themselves.
    const std::string joined = JoinSharePins({{folder + "/pub", placePins}, {folder + "/note.txt", placePins}});
    // As stored before shared folders were pinned: without the entry that says they are.
    const std::string before = joined.substr(joined.find("||") + 2);
    ASSERT_FALSE(PinsHoldSharedFolders(before));
    const std::string pins = PinUnpinnedShares(info, before);
    EXPECT_TRUE(PinsHoldSharedFolders(pins));
    std::vector<LocalShare> loaded = ParseLocalShares(info, pins);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].pins, Pinned(1, folder + "/pub").pins);
    // The shared folder gains exactly one pin, its own, while the shared file keeps the pins of
    // its place unchanged.
    EXPECT_EQ(loaded[0].pins.size(), placePins.size() + 1);
    EXPECT_EQ(loaded[1].pins, placePins);
    EXPECT_EQ(PinUnpinnedShares(info, pins), pins) << "pinned once";

    // The marker now says that shared folders have their pins. Pinning whatever folder stands here
    // would accept the replacement, so the text must stay as it was and the share be refused.
    fs::remove(folder + "/note.txt");
    fs::create_directory(folder + "/note.txt");
    EXPECT_EQ(PinUnpinnedShares(info, pins), pins);
    loaded = ParseLocalShares(info, pins);
    EXPECT_EQ(RefusalOf(loaded[1]), ShareRefusal::kItemChanged);
    EXPECT_EQ(RefusalOf(loaded[0]), ShareRefusal::kNone);
}

TEST(SharePinText, ReadsBackWhatWasJoinedAndSkipsDamagedEntries)
{
    // The 64-bit value with its top bit set must come back whole, which a signed or narrower
    // number would not allow. The path holding "::" shows that its text is not cut at the first
    // "::".
    const StoredSharePins pins = {{"/srv/pub", {{1, 2, 7}, {3, 4, 1ULL << 63 | 9}}}, {"/a::b/c", {{5, 6}}}};
    EXPECT_EQ(ParseSharePins(JoinSharePins(pins)), pins);
    EXPECT_TRUE(PinsHoldSharedFolders(JoinSharePins(pins)));
    EXPECT_FALSE(PinsHoldSharedFolders("/srv/pub::1.2/3.4"));
    EXPECT_EQ(JoinSharePins({}), "");
    // Each entry after the first has one flaw, such as a letter, no pins, no path, a missing
    // number, one number too many or a minus sign. In "/v::7.8/9" the first pin is good, yet the
    // whole entry goes: keeping half the pins would check less of the path.
    const StoredSharePins damaged =
        ParseSharePins("/x::1.2||/y::1.2/x.4||/z::||::1.2||/w::1.||/v::7.8/9||/u::1.2.||/t::1.2.3.4||/s::1.2.-3");
    EXPECT_EQ(damaged, (StoredSharePins{{"/x", {{1, 2}}}}));
}

// Pins stored before stamps were kept still load and take the stamps of the folders that pass them at
// the first read; from then on a folder with the pinned device and inode but another birth is refused.
TEST(ShareRefusals, PinsWithoutStampsLoadAndAreStampedAtTheFirstRead)
{
    const std::string folder = FreshTestFolder();
    fs::create_directories(folder + "/pub");
    const std::string path = folder + "/pub";
    FolderPins stamped;
    ASSERT_TRUE(PinShare(path, stamped));
    FolderPins old = stamped;
    // Zero stands for a stamp that is not known, as in pins stored with only a device and an
    // inode.
    for (FolderPin& pin : old) pin.stamp = 0;
    const std::string info = "1::" + path;
    const std::string before = JoinSharePins({{path, old}});
    EXPECT_EQ(ParseSharePins(before).at(path), old);
    const std::string after = PinUnpinnedShares(info, before);
    EXPECT_EQ(ParseSharePins(after).at(path), stamped);
    EXPECT_EQ(PinUnpinnedShares(info, after), after) << "stamped once";
    // A stored stamp is never replaced, whatever stands there now (some stamps may stay unknown).
    FolderPins other = stamped;
    // Flipping one bit gives a stamp that surely differs from the real one. The first is set to
    // zero to show that an unknown stamp beside a known one is not filled in later.
    other.back().stamp ^= 1;
    other.front().stamp = 0;
    const std::string otherText = JoinSharePins({{path, other}});
    EXPECT_EQ(ParseSharePins(PinUnpinnedShares(info, otherText)).at(path), other);

    LocalShare share{1, path, stamped};
    EXPECT_EQ(RefusalOf(share), ShareRefusal::kNone);
    // The last pin is the shared folder itself, so a difference there is reported as a changed
    // item. The first belongs to a folder above it, and the same difference there is reported as a
    // changed path.
    share.pins.back().stamp ^= 1;
    EXPECT_EQ(RefusalOf(share), ShareRefusal::kItemChanged);
    share.pins = stamped;
    share.pins.front().stamp ^= 1;
    EXPECT_EQ(RefusalOf(share), ShareRefusal::kPathChanged);
}

}  // namespace
