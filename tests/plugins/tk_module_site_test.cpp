/*
 * Runs a module site against a fake host and a recording sink, so that both of its directions can
 * be watched without a network. Arriving sets are put in with AppendReceivedData and fetched by
 * key, while outgoing ones go through SendData and end up as entries in the host's jobs or as
 * result events in the sink. The fixture builds a new host, site and sink for each test and
 * connects the sink in SetUp, so an event list starts empty.
 */
#include "plugins/tk_module_site.h"

#include "common/byte_buffer.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/data_object_stream.h"
#include "plugins/module_site_host.h"
#include "plugins/tk_data.h"
#include "support/recording_event_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kClsid[] = "{16036251-4675-43DB-A500-669BB007A518}";

std::string StringOf(const ComPtr<CTKData>& set, const char* key)
{
    ScopedBstr value;
    set->GetString(ScopedBstr(key), value.Out());
    return value.Gbk();
}

// What the site handed over for one address, copied because the image buffer is destroyed when
// StartSendJob returns.
struct SentJob {
    std::string address;
    std::string key;
    std::string image;
};

// Plays both the host and its send channel, so the site's jobs come back to the same object.
class FakeHost : public ModuleSiteHost, public PluginSendJobs {
public:
    std::string OwnAddress() const override { return "198.18.0.1"; }
    std::map<std::string, std::string> BuddyVersions() const override { return versions; }
    // SendJobs is const but hands out a channel that can be changed, hence the cast. Null stands
    // for a host that can't send.
    PluginSendJobs* SendJobs() const override { return canSend ? const_cast<FakeHost*>(this) : nullptr; }
    void StartSendJob(CTKModuleSite& site, const std::string& address, const std::string& key,
                      std::unique_ptr<CByteBuffer> image) override
    {
        EXPECT_EQ(site.ClsidText(), kClsid);
        // The length is passed along because the image is binary and may hold zero bytes.
        jobs.push_back(
            {address, key, std::string(reinterpret_cast<const char*>(image->GetData()), image->GetLength())});
    }
    // The tests treat 2.4 as a peer without plug-ins and 3.0 as one with them. Addresses not
    // listed here have no known version.
    std::map<std::string, std::string> versions{{"198.18.0.24", "2.4"}, {"198.18.0.30", "3.0"}};
    bool canSend = true;
    std::vector<SentJob> jobs;
};

class ModuleSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(site->FindConnectionPoint(DIID__ITKModuleSiteEvents, point.Out()), S_OK);
        ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    }

    // TK_Key is the entry SendData takes its key from; the mark only tells sets with equal keys
    // apart.
    ComPtr<CTKData> Set(const char* key, std::int32_t mark)
    {
        auto set = ComPtr<CTKData>::Adopt(new CTKData);
        set->SetString(ScopedBstr("TK_Key"), ScopedBstr(key));
        set->SetLong(ScopedBstr("mark"), mark);
        return set;
    }

    // The mark of the set GetData gives, -1 for none.
    std::int32_t Fetch(const char* key, VARIANT_BOOL take)
    {
        ComPtr<IDispatch> got;
        // -2 would mean that the site reported no data and still gave out an object; it never
        // equals an expected mark.
        if (site->GetData(ScopedBstr(key), take, got.Out()) != S_OK) return got ? -2 : -1;
        std::int32_t mark = 0;
        static_cast<ITKData*>(got.Get())->GetLong(ScopedBstr("mark"), &mark);
        return mark;
    }

    // Has to stay above site: members are built in this order and destroyed in reverse, and the
    // site is given a pointer to the host.
    FakeHost host;
    ComPtr<CTKModuleSite> site = ComPtr<CTKModuleSite>::Adopt(new CTKModuleSite(kClsid, &host));
    ComPtr<RecordingSink> sink = ComPtr<RecordingSink>::Adopt(new RecordingSink);
    std::uintptr_t cookie = 0;
};

TEST_F(ModuleSiteTest, QueueGivesTheOldestUntakenSetOfTheExactKey)
{
    site->AppendReceivedData("k", Set("k", 1).Get());
    site->AppendReceivedData("other", Set("other", 9).Get());
    site->AppendReceivedData("k", Set("k", 2).Get());
    // Reading without taking leaves the set in place, so the next call gives mark 1 again. Only
    // taking it lets mark 2 come forward.
    EXPECT_EQ(Fetch("k", VARIANT_FALSE), 1);
    EXPECT_EQ(Fetch("k", VARIANT_FALSE), 1);
    EXPECT_EQ(Fetch("K", VARIANT_TRUE), -1);
    EXPECT_EQ(Fetch("k", VARIANT_TRUE), 1);
    EXPECT_EQ(Fetch("k", VARIANT_TRUE), 2);
    EXPECT_EQ(Fetch("k", VARIANT_TRUE), -1);
    EXPECT_EQ(site->ReceivedCount(), 3u);  // taken sets wait for the purge
    // FALSE drops the taken sets alone, here both "k" sets, and keeps the untaken "other". TRUE
    // below empties the queue altogether.
    site->PurgeReceivedData(FALSE);
    EXPECT_EQ(site->ReceivedCount(), 1u);
    EXPECT_EQ(Fetch("other", VARIANT_FALSE), 9);
    site->PurgeReceivedData(TRUE);
    EXPECT_EQ(site->ReceivedCount(), 0u);
}

TEST_F(ModuleSiteTest, SendingMarksTheSetAndSendsItsWholeImageToEachAddress)
{
    auto set = Set("move", 5);
    EXPECT_EQ(site->SendData(ScopedBstr(" 198.18.0.30 | 198.18.0.31 ||"), set.Get()), S_OK);
    // The sender and class id are written into the caller's own set, not into a copy.
    EXPECT_EQ(StringOf(set, "TK_Sender"), "198.18.0.1");
    EXPECT_EQ(StringOf(set, "TK_ModuleClsID"), kClsid);
    ASSERT_EQ(host.jobs.size(), 2u);
    EXPECT_EQ(host.jobs[0].address, "198.18.0.30");
    EXPECT_EQ(host.jobs[1].address, "198.18.0.31");
    EXPECT_EQ(host.jobs[0].key, "move");
    EXPECT_EQ(host.jobs[0].image, host.jobs[1].image);

    CByteBuffer image;
    image.Append(host.jobs[0].image.data(), static_cast<DWORD>(host.jobs[0].image.size()));
    auto arrived = ComPtr<CTKData>::Adopt(new CTKData);
    // FALSE reads the image back into the set. Finding the class id there proves that the set was
    // marked before the image was made.
    CDataObjectStream(arrived.Get()).Serialize(&image, FALSE);
    EXPECT_EQ(StringOf(arrived, "TK_ModuleClsID"), kClsid);
    // A job that was handed over has no outcome yet, so SendData itself fires nothing.
    EXPECT_TRUE(sink->events.empty());
}

TEST_F(ModuleSiteTest, PeersWithoutPluginsAreRefusedAtOnce)
{
    auto set = Set("move", 5);
    // S_FALSE means that every address was refused. The event line gives event number, address,
    // key and result, -4 for a peer without plug-ins.
    EXPECT_EQ(site->SendData(ScopedBstr("198.18.0.24"), set.Get()), S_FALSE);
    EXPECT_EQ(sink->events, std::vector<std::string>{"3 198.18.0.24 move -4"});
    EXPECT_TRUE(host.jobs.empty());

    sink->events.clear();
    // One accepted address is enough for S_OK, so the refusal of the other shows only in its
    // event.
    EXPECT_EQ(site->SendData(ScopedBstr("198.18.0.24|198.18.0.30"), set.Get()), S_OK);
    EXPECT_EQ(sink->events, std::vector<std::string>{"3 198.18.0.24 move -4"});
    ASSERT_EQ(host.jobs.size(), 1u);
    EXPECT_EQ(host.jobs[0].address, "198.18.0.30");

    sink->events.clear();
    // A list without a real address is no refusal: S_OK, with neither an event nor a job.
    EXPECT_EQ(site->SendData(ScopedBstr("  | "), set.Get()), S_OK);
    EXPECT_TRUE(sink->events.empty());
    EXPECT_EQ(host.jobs.size(), 1u);

    host.canSend = false;  // no channel: the send ends at once, still with one outcome
    EXPECT_EQ(site->SendData(ScopedBstr("198.18.0.30"), set.Get()), S_OK);
    // The missing channel is reported as -2 in the event, while the call still returns S_OK.
    EXPECT_EQ(sink->events, std::vector<std::string>{"3 198.18.0.30 move -2"});
    EXPECT_EQ(site->SendData(ScopedBstr("198.18.0.30"), nullptr), E_INVALIDARG);
}

TEST_F(ModuleSiteTest, EventsReachTheSinksUntilTheyDisconnect)
{
    EXPECT_EQ(site->FireOnDataReceived("k"), 0);
    EXPECT_EQ(site->FireOnViewData("k", "接受"), 0);
    EXPECT_EQ(sink->events, (std::vector<std::string>{"1 k", "2 k 接受"}));
    ComPtr<IConnectionPoint> point;
    site->FindConnectionPoint(DIID__ITKModuleSiteEvents, point.Out());
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // With no sink left the call fails, and nobody hears the result.
    EXPECT_EQ(site->FireOnSendDataResult("198.18.0.30", "k", 0), E_FAIL);
    EXPECT_EQ(site->FindConnectionPoint(IID_ITKData, point.Out()), CONNECT_E_NOCONNECTION);
    ComPtr<IDispatch> root;
    // S_OK can come without an object, so callers have to check the pointer as well, as
    // ConnectRootSink does.
    EXPECT_EQ(site->GetRoot(root.Out()), S_OK);
    EXPECT_FALSE(root);
}

}  // namespace
