/*
 * Exercises the key-value set and the list of sets that plug-ins exchange: typed access,
 * enumeration, byte arrays, held objects and the XML form. NewSet makes the sets, StringOf reads a
 * text value and Xml gives a set's whole content as one text, so two sets can be compared at once.
 * The tests lean on the difference between S_OK and S_FALSE, since a missing key or a value of
 * another type counts as S_FALSE and not as an error.
 */
#include "plugins/tk_data.h"

#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/tk_data_classes.h"
#include "plugins/tk_data_collection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ComPtr<CTKData> NewSet()
{
    // Adopt takes over the reference that new starts with, so none is added or leaked.
    return ComPtr<CTKData>::Adopt(new CTKData);
}

// A missing key and an empty text both read as ""; pass hr to tell them apart.
std::string StringOf(ITKData& set, const char* key, HRESULT* hr = nullptr)
{
    ScopedBstr value;
    HRESULT got = set.GetString(ScopedBstr(key), value.Out());
    if (hr != nullptr) *hr = got;
    return value.Gbk();
}

std::string Xml(ITKData& set)
{
    ScopedBstr xml;
    EXPECT_EQ(set.ToXML(xml.Out()), S_OK);
    return xml.Gbk();
}

TEST(TKData, AKeyHoldsOneValueOfTheTypeLastSet)
{
    auto set = NewSet();
    set->SetLong(ScopedBstr("a"), 1);
    set->SetString(ScopedBstr("a"), ScopedBstr("x"));
    // A value the set would not hold by itself: still 42 after the call, it shows that a failed
    // read leaves the number untouched.
    std::int32_t number = 42;
    EXPECT_EQ(set->GetLong(ScopedBstr("a"), &number), S_FALSE);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(StringOf(*set.Get(), "a"), "x");
    std::int32_t count = 0;
    set->GetCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(set->GetLong(ScopedBstr("A"), &number), S_FALSE);  // keys are exact

    HRESULT hr = S_OK;
    EXPECT_EQ(StringOf(*set.Get(), "missing", &hr), "");
    EXPECT_EQ(hr, S_FALSE);
    // Starts as true so that the call has to write false. Removing a missing key is S_OK, and only
    // this flag tells that nothing went.
    VARIANT_BOOL removed = VARIANT_TRUE;
    EXPECT_EQ(set->RemoveItem(ScopedBstr("missing"), &removed), S_OK);
    EXPECT_EQ(removed, VARIANT_FALSE);
    EXPECT_EQ(set->RemoveItem(ScopedBstr("a"), &removed), S_OK);
    EXPECT_EQ(removed, VARIANT_TRUE);
    set->GetCount(&count);
    EXPECT_EQ(count, 0);
}

TEST(TKData, EnumerationFollowsTheKeysAfterARemoval)
{
    auto set = NewSet();
    for (const char* key : {"one", "two", "three"})
        set->SetLong(ScopedBstr(key), 1);
    // Removing "one" moves the others up, giving "two" index 0 and "three" index 1. Setting
    // "three" again changes its type but keeps its place.
    VARIANT_BOOL removed;
    set->RemoveItem(ScopedBstr("one"), &removed);
    set->SetDouble(ScopedBstr("three"), 2.5);
    std::string keys;
    for (std::int32_t i = 0;; ++i) {
        ScopedBstr key;
        VARIANT value;
        VariantInit(&value);
        // The first index past the end stops the loop, here 2.
        if (set->GetItemAt(i, key.Out(), &value) != S_OK) break;
        // Whatever isn't a double is labelled i4, so the label tells these two types apart and no
        // more.
        keys += key.Gbk() + (value.vt == VT_R8 ? "=r8 " : "=i4 ");
        VariantClear(&value);
    }
    EXPECT_EQ(keys, "two=i4 three=r8 ");
    double value = 0;
    EXPECT_EQ(set->GetDouble(ScopedBstr("three"), &value), S_OK);
    EXPECT_EQ(value, 2.5);
}

TEST(TKData, BytesAreCopiedUpToTheBufferAndANegativeLengthHoldsNoArray)
{
    auto set = NewSet();
    std::uint8_t bytes[] = {1, 2, 3, 4};
    set->SetBytes(ScopedBstr("b"), bytes, 4);
    std::int32_t length = 0;
    EXPECT_EQ(set->GetBytesLength(ScopedBstr("b"), &length), S_OK);
    EXPECT_EQ(length, 4);
    // Filled with 9 so that an untouched byte shows: a buffer length of 2 copies 1 and 2 and
    // leaves the third as it was.
    std::uint8_t small[3] = {9, 9, 9};
    EXPECT_EQ(set->GetBytes(ScopedBstr("b"), small, 2), S_OK);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], 2);
    EXPECT_EQ(small[2], 9);

    // The negative length replaces the four bytes stored before, and the key then reads like one
    // without bytes.
    set->SetBytes(ScopedBstr("b"), bytes, -1);
    EXPECT_EQ(set->GetBytesLength(ScopedBstr("b"), &length), S_FALSE);
    // The length was 4 before this call, so a failed query does write 0, unlike GetLong, which
    // leaves its output alone.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(set->GetBytes(ScopedBstr("b"), small, 3), S_FALSE);
    EXPECT_EQ(set->GetBytesLength(ScopedBstr("none"), &length), S_FALSE);
}

TEST(TKData, ObjectsAreHeldAndQueriedForTheAskedInterface)
{
    auto set = NewSet();
    auto inner = NewSet();
    auto list = ComPtr<CTKDataCollection>::Adopt(new CTKDataCollection);
    set->SetData(ScopedBstr("set"), inner.Get());
    set->SetCollection(ScopedBstr("list"), list.Get());
    ComPtr<IDispatch> got;
    EXPECT_EQ(set->GetData(ScopedBstr("set"), got.Out()), S_OK);
    // The very object that was stored comes back, not a copy, so a change made through either
    // pointer is seen by both.
    EXPECT_EQ(got.Get(), static_cast<IDispatch*>(inner.Get()));
    EXPECT_EQ(set->GetCollection(ScopedBstr("list"), got.Out()), S_OK);
    // The key exists but holds a set, which is an error and not the S_FALSE of a missing key. The
    // pointer, which held the list until now, ends up empty.
    EXPECT_EQ(set->GetCollection(ScopedBstr("set"), got.Out()), E_NOINTERFACE);
    EXPECT_FALSE(got);
    EXPECT_EQ(set->GetObject(ScopedBstr("missing"), got.Out()), S_FALSE);
    // A stored null can be written but reads back like a missing key.
    set->SetObject(ScopedBstr("null"), nullptr);
    EXPECT_EQ(set->GetObject(ScopedBstr("null"), got.Out()), S_FALSE);
    // A set holding only objects writes no item.
    auto objectsOnly = NewSet();
    objectsOnly->SetObject(ScopedBstr("o"), inner.Get());
    EXPECT_EQ(Xml(*objectsOnly.Get()), "<?xml version=\"1.0\" encoding=\"gb2312\" ?><TovikData/>\r\n");
}

TEST(TKData, XmlFormRoundTripsEveryValueType)
{
    auto set = NewSet();
    set->SetLong(ScopedBstr("n"), -7);
    // The key is not ASCII and the value holds <, > and &, which would break the XML if written
    // unescaped.
    set->SetString(ScopedBstr("名字"), ScopedBstr("<张三 & 李四>"));
    set->SetDouble(ScopedBstr("d"), 0.5);
    // The zero byte would cut the data short if it were handled as a terminated text.
    std::uint8_t bytes[] = {0, 0xFF, 0x10, 0x20, 0x30};
    set->SetBytes(ScopedBstr("b"), bytes, 5);
    const std::string xml = Xml(*set.Get());
    // Doubles are written with six decimals, so 0.5 becomes 0.500000.
    EXPECT_NE(xml.find("<Item Key=\"d\" Type=\"VT_R8\">0.500000</Item>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Type=\"VT_ARRAY\""), std::string::npos);

    auto copy = NewSet();
    // FromXML has to replace the content, not add to it; a surviving "stale" would show in the
    // comparison below.
    copy->SetLong(ScopedBstr("stale"), 1);
    ASSERT_EQ(copy->FromXML(ScopedBstr(xml)), S_OK);
    EXPECT_EQ(Xml(*copy.Get()), xml);  // the old key is gone, the rest as written
}

TEST(TKData, FromXmlReadsOnlyWhatItKnows)
{
    auto set = NewSet();
    set->SetLong(ScopedBstr("kept"), 1);
    // Broken XML, a foreign root element and an empty text are refused before anything is changed,
    // so "kept" is still counted afterwards.
    for (const char* refused : {"<TovikData><Item", "<Other/>", ""}) {
        EXPECT_EQ(set->FromXML(ScopedBstr(refused)), S_FALSE) << refused;
    }
    std::int32_t count = 0;
    set->GetCount(&count);
    EXPECT_EQ(count, 1);

    // The later item for "a" wins, whatever type came first. "b" is dropped because its type name
    // is in lower case, and "kept" goes with the old content, which leaves one key.
    ASSERT_EQ(set->FromXML(ScopedBstr("<TovikData><Item Key=\"a\" Type=\" VT_I4 \">12</Item>"
                                      "<Item Key=\"b\" Type=\"vt_i4\">3</Item>"
                                      "<Item Key=\"a\" Type=\"VT_BSTR\">later</Item></TovikData>")),
              S_OK);
    set->GetCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(StringOf(*set.Get(), "a"), "later");
}

TEST(TKDataCollection, IndexesAndXmlForm)
{
    RegisterDataClasses();
    auto list = ComPtr<CTKDataCollection>::Adopt(new CTKDataCollection);
    auto first = NewSet();
    first->SetString(ScopedBstr("k"), ScopedBstr("v1"));
    auto second = NewSet();
    second->SetLong(ScopedBstr("k"), 2);
    list->Add(first.Get());
    // A null entry is accepted and takes up index 1, so the second set lands at index 2.
    list->Add(nullptr);
    list->Add(second.Get());
    ComPtr<IDispatch> got;
    // With three entries the valid indexes are 0 to 2; both neighbours of that range are refused.
    EXPECT_EQ(list->Item(-1, got.Out()), E_FAIL);
    EXPECT_EQ(list->Item(3, got.Out()), E_FAIL);
    EXPECT_EQ(list->Remove(3), E_FAIL);
    EXPECT_EQ(list->Item(2, got.Out()), S_OK);
    EXPECT_EQ(got.Get(), static_cast<IDispatch*>(second.Get()));

    ScopedBstr xml;
    ASSERT_EQ(list->ToXML(xml.Out()), S_OK);
    auto copy = ComPtr<CTKDataCollection>::Adopt(new CTKDataCollection);
    // TovikData is the root element of a single set, so a list doesn't take it.
    EXPECT_EQ(copy->FromXML(ScopedBstr("<TovikData/>")), S_FALSE);
    ASSERT_EQ(copy->FromXML(xml), S_OK);
    std::int32_t count = 0;
    copy->GetCount(&count);
    EXPECT_EQ(count, 3);  // the null entry comes back as an empty set
    ScopedBstr again;
    copy->ToXML(again.Out());
    // The null entry was written the same way as the empty set it became, so the text survives
    // another round.
    EXPECT_EQ(again.Gbk(), xml.Gbk());

    EXPECT_EQ(list->Remove(0), S_OK);
    // After the removal the null entry is at 0 and the second set has moved from 2 to 1.
    EXPECT_EQ(list->Item(1, got.Out()), S_OK);
    EXPECT_EQ(got.Get(), static_cast<IDispatch*>(second.Get()));
}

}  // namespace
