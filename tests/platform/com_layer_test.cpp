/*
 * Exercises the COM layer piece by piece: GUID text, BSTR and SAFEARRAY values, a connection point
 * that passes events to its sinks, and the class table that CoCreateInstance looks in. Sinks write
 * down what they hear as text, so a test compares an event's number and arguments as one string.
 * The class table outlives a single call, so the test that registers a class also revokes it.
 */
#include "platform/com_class_table.h"
#include "platform/com_connection_point.h"
#include "platform/com_guid.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugin_api/tk_com_class_factory.h"
#include "plugin_api/tk_com_object.h"
#include "support/recording_event_sink.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr GUID kSample = {0x16036251, 0x4675, 0x43DB, {0xA5, 0x00, 0x66, 0x9B, 0xB0, 0x07, 0xA5, 0x18}};

TEST(ComGuid, TextRoundTripAndRefusals)
{
    // Output is in upper case, while the parser below takes lower case as well.
    EXPECT_EQ(GuidToText(kSample), "{16036251-4675-43DB-A500-669BB007A518}");
    GUID parsed{};
    ASSERT_TRUE(ParseGuidText("{16036251-4675-43db-a500-669bb007a518}", &parsed));
    EXPECT_EQ(parsed, kSample);
    const char* refused[] = {
        "16036251-4675-43DB-A500-669BB007A518",     // no braces
        "{16036251-4675-43DB-A500-669BB007A51}",    // one digit short
        "{16036251-4675-43DB-A500-669BB007A5189}",  // one digit more
        "{16036251-4675-43DB+A500-669BB007A518}",   // a separator moved
        "{1603625G-4675-43DB-A500-669BB007A518}",   // not hexadecimal
        "",
    };
    for (const char* text : refused) {
        // Starting from a real value shows that a refusal leaves the output alone; a zeroed GUID
        // would hide a parser that clears it first.
        GUID untouched = kSample;
        EXPECT_FALSE(ParseGuidText(text, &untouched)) << text;
        EXPECT_EQ(untouched, kSample) << text;
    }
}

TEST(ComValues, BstrCarriesGbkBothWays)
{
    ScopedBstr text("发送人:abc");
    // Lengths count UTF-16 units: three Chinese characters, a colon and three letters make 7, or
    // 14 bytes. In GBK the same text takes 10 bytes.
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(SysStringByteLen(text), 14u);
    EXPECT_EQ(text.Gbk(), "发送人:abc");
    EXPECT_EQ(BstrToGbk(nullptr), "");
    ScopedBstr empty("");
    // Empty text still gets an allocated string, distinct from the null BSTR above.
    ASSERT_NE(static_cast<BSTR>(empty), nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
}

TEST(ComValues, ByteArrayVariantCopiesDeeplyAndHonoursLocks)
{
    VARIANT bytes;
    VariantInit(&bytes);
    bytes.vt = VT_ARRAY | VT_UI1;
    bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(bytes.parray, nullptr);
    static_cast<std::uint8_t*>(bytes.parray->pvData)[1] = 7;
    std::int32_t lower = -1, upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(bytes.parray, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(bytes.parray, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);

    VARIANT copy;
    // VariantCopy clears its destination before filling it, so the destination must be a valid
    // VARIANT by then.
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &bytes), S_OK);
    // The copy has an array of its own, which is why both variants are cleared separately below.
    ASSERT_NE(copy.parray, bytes.parray);
    EXPECT_EQ(static_cast<std::uint8_t*>(copy.parray->pvData)[1], 7);

    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(bytes.parray, &data), S_OK);
    EXPECT_EQ(SafeArrayDestroy(bytes.parray), E_FAIL);  // locked: still there
    EXPECT_EQ(SafeArrayUnaccessData(bytes.parray), S_OK);
    // The lock has to be given back before this, because a locked array refuses to be destroyed.
    VariantClear(&bytes);
    VariantClear(&copy);
    EXPECT_EQ(bytes.vt, VT_EMPTY);
    EXPECT_EQ(SafeArrayGetUBound(SafeArrayCreateVector(VT_I4, 0, 1), 1, &upper), E_INVALIDARG);
}

// The least an object needs to own a connection point. Both container methods refuse, so the test
// reaches the point through the public member, which is built with its owner's address and lives
// as long as the owner does.
class PointOwner : public ComObject<IConnectionPointContainer> {
public:
    HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(const IID&, IConnectionPoint**) override { return E_NOTIMPL; }
    ComConnectionPoint point{this, IID_IDispatch};

protected:
    void* InterfaceFor(const IID&) override { return nullptr; }
};

TEST(ComConnectionPoint, EveryConnectedSinkHearsTheEventWhateverTheOthersDo)
{
    auto owner = ComPtr<PointOwner>::Adopt(new PointOwner);
    std::vector<VARIANT> args(2);
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = GbkToBstr("key");
    args[1].vt = VT_I4;
    args[1].lVal = -4;
    EXPECT_EQ(owner->point.Fire(3, args), E_FAIL);  // nobody listens

    auto answering = ComPtr<RecordingSink>::Adopt(new RecordingSink(RecordingSink::Answer::Value, 5));
    auto throwing = ComPtr<RecordingSink>::Adopt(new RecordingSink(RecordingSink::Answer::Throw, 0));
    auto failing = ComPtr<RecordingSink>::Adopt(new RecordingSink(RecordingSink::Answer::Failure, 0));
    std::uintptr_t cookies[3] = {};
    ASSERT_EQ(owner->point.Advise(answering.Get(), &cookies[0]), S_OK);
    ASSERT_EQ(owner->point.Advise(throwing.Get(), &cookies[1]), S_OK);
    ASSERT_EQ(owner->point.Advise(failing.Get(), &cookies[2]), S_OK);

    // The exception and the failure code neither replace the 5 nor keep the other sinks from being
    // called.
    EXPECT_EQ(owner->point.Fire(3, args), 5);  // the last answer given counts
    for (auto* sink : {answering.Get(), throwing.Get(), failing.Get()}) {
        // The event number comes first, then the arguments in the order of the vector.
        EXPECT_EQ(sink->events, std::vector<std::string>{"3 key -4"});
    }
    EXPECT_EQ(owner->point.Unadvise(cookies[0]), S_OK);
    // A cookie is spent after one successful Unadvise.
    EXPECT_EQ(owner->point.Unadvise(cookies[0]), CONNECT_E_NOCONNECTION);
    // Two sinks still hear this event, as the counts below show, but neither gives an answer, so
    // the result is the same as with no sink.
    EXPECT_EQ(owner->point.Fire(3, args), E_FAIL);
    EXPECT_EQ(answering->events.size(), 1u);
    EXPECT_EQ(throwing->events.size(), 2u);
    // The string is the one argument that owns memory; the VT_I4 needs no clearing.
    VariantClear(&args[0]);
}

TEST(ComClassTable, CreatesRegisteredClassesOnly)
{
    auto factory = ComPtr<ComClassFactory<RecordingSink>>::Adopt(new ComClassFactory<RecordingSink>);
    RegisterClassObject(kSample, factory.Get());
    ComPtr<IDispatch> made;
    EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_ALL, IID_IDispatch, made.OutVoid()), S_OK);
    EXPECT_TRUE(made);
    // The pointer still holds the object made above, and a refused request must leave it empty
    // rather than with that old object.
    EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_ALL, IID_IClassFactory, made.OutVoid()),
              E_NOINTERFACE);
    EXPECT_FALSE(made);
    ComPtr<IDispatch> aggregated;
    // Any outer object asks for aggregation; the factory is passed merely because it is at hand.
    EXPECT_EQ(CoCreateInstance(kSample, factory.Get(), CLSCTX_ALL, IID_IDispatch, aggregated.OutVoid()),
              CLASS_E_NOAGGREGATION);
    RevokeClassObject(kSample);
    EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_ALL, IID_IDispatch, made.OutVoid()),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
