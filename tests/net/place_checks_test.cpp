// The checks of a mark's place before an offer: one per mark, bounded in count and rate, answered only
// by the place itself speaking (a header naming another identity is someone else), silent until then.
#include "net/place_checks.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>

namespace {

MemoPlace PlaceAt(DWORD hostOrder)
{
    MemoPlace place;
    place.address = htonl(hostOrder);
    place.port = htons(2425);
    return place;
}

HostId HostAt(const MemoPlace& place)
{
    HostId host;
    host.address = place.address;
    host.port = place.port;
    return host;
}

using Standing = PlaceChecks::Standing;

TEST(PlaceChecks, ACheckIsAnsweredOnlyByItsPlaceAndItsIdentity)
{
    PlaceChecks checks;
    const MemoPlace place = PlaceAt(0xC6120005);
    ASSERT_EQ(checks.Ask("AA", place, 0), Standing::kStarted);
    EXPECT_EQ(checks.Ask("AA", place, 10), Standing::kWaiting);
    checks.Heard(HostAt(PlaceAt(0xC6120006)), "");
    checks.Heard(HostAt(place), "BB");  // another identity at the address: not the buddy
    EXPECT_TRUE(checks.Tick(PlaceChecks::kRepeatMs).repeat.size() == 1);
    checks.Heard(HostAt(place), "AA");
    EXPECT_FALSE(checks.Pending());
    EXPECT_TRUE(checks.Tick(PlaceChecks::kWaitMs).silent.empty());

    // Unanswered, it ends silent, and an exit heard meanwhile counts; the place stays silent until it
    // speaks (a plain header may be it).
    EXPECT_FALSE(checks.NoteExit("AA"));
    ASSERT_EQ(checks.Ask("AA", place, 5000), Standing::kStarted);
    EXPECT_TRUE(checks.NoteExit("AA"));
    const PlaceChecks::Due due = checks.Tick(5000 + PlaceChecks::kWaitMs);
    EXPECT_EQ(due.silent, std::vector<std::string>{"AA"});
    ASSERT_EQ(due.gone.size(), 1u);
    EXPECT_EQ(due.gone[0].second.address, place.address);
    EXPECT_EQ(checks.Ask("AA", place, 9000), Standing::kSilent);
    EXPECT_TRUE(checks.IsSilent("AA"));
    EXPECT_EQ(checks.Ask("AA", PlaceAt(0xC6120007), 9000), Standing::kStarted);  // the mark moved: asked anew
    checks.Forget("AA");
    ASSERT_EQ(checks.Ask("AA", place, 9500), Standing::kStarted);
    checks.Tick(9500 + PlaceChecks::kWaitMs);
    checks.Heard(HostAt(place), "");
    EXPECT_FALSE(checks.IsSilent("AA"));
}

// A crowd of copiers of many marks cannot make the program ask without end.
TEST(PlaceChecks, ChecksAreBoundedInCountAndRate)
{
    PlaceChecks checks;
    int started = 0;
    for (DWORD i = 0; i < 100; ++i)
        started += checks.Ask("ID" + std::to_string(i), PlaceAt(0xC6120000 + i), 0) == Standing::kStarted ? 1 : 0;
    EXPECT_EQ(started, PlaceChecks::kStartsPerSecond);
    for (DWORD second = 1; second <= 100; ++second)
        for (DWORD i = 0; i < 100; ++i)
            started += checks.Ask("ID" + std::to_string(i), PlaceAt(0xC6120000 + i), second * 1000) == Standing::kStarted;
    EXPECT_EQ(started, static_cast<int>(PlaceChecks::kMaxPending));
}

}  // namespace
