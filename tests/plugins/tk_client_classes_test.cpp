/*
 * Checks the tool, client-object and menu classes the way a plug-in reaches them: created by class
 * id and called through their interfaces, with texts as BSTR. The tools tests share Tools(), which
 * registers the classes before it creates an object, so each test can run alone. The menu test
 * changes the class table itself, taking the menu class out, putting a fake in and removing it
 * again at the end.
 */
#include "plugins/tk_client_classes.h"

#include "platform/com_class_table.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugin_api/tk_com_class_factory.h"
#include "plugin_api/tk_object_model.h"
#include "support/create_by_clsid.h"
#include "support/recorded_program_starts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Empty when the class can't be created, hence the ASSERT_TRUE before the first call in the tests.
ComPtr<ITKTools> Tools()
{
    RegisterClientClasses();
    return CreateByClsid<ITKTools>(CLSID_TKTools, IID_ITKTools);
}

TEST(TKTools, PinyinOfAPlugInText)
{
    auto tools = Tools();
    ASSERT_TRUE(tools);
    // Flag 1 gives whole syllables and flag 0 first letters: 中 becomes "zhong" or "z". The ASCII
    // letters before it turn to upper case, yet "abc" alone stays as it is, and the full-width Ａ
    // comes out as an ASCII letter.
    const struct {
        const char* text;
        int flags;
        const char* expected;
    } cases[] = {{"abc中", 1, "ABCzhong"}, {"abc中", 0, "ABCz"}, {"abc", 1, "abc"}, {"Ａ庄", 1, "Azhuan"}};
    for (const auto& c : cases) {
        ScopedBstr result;
        EXPECT_EQ(tools->GetPinyin(ScopedBstr(c.text), c.flags, result.Out()), S_OK);
        EXPECT_EQ(result.Gbk(), c.expected) << c.text << " flags " << c.flags;
    }
}

TEST(TKTools, Md5OfTheGbkBytesInLowerCaseHex)
{
    auto tools = Tools();
    ScopedBstr hex;
    EXPECT_EQ(tools->Md5(ScopedBstr(""), hex.Out()), S_OK);
    EXPECT_EQ(hex.Gbk(), "d41d8cd98f00b204e9800998ecf8427e");
    // This digest depends on the encoding: the same two characters hashed as UTF-8 or UTF-16 would
    // give another one.
    EXPECT_EQ(tools->Md5(ScopedBstr("中文"), hex.Out()), S_OK);
    EXPECT_EQ(hex.Gbk(), "bcce109775e8e1972e9f5fcda3e12895");
    EXPECT_EQ(tools->Md5(ScopedBstr("x"), nullptr), E_INVALIDARG);
}

TEST(TKTools, NewGuidIsFreshRegistryText)
{
    auto tools = Tools();
    ScopedBstr first, second;
    EXPECT_EQ(tools->NewGuid(first.Out()), S_OK);
    EXPECT_EQ(tools->NewGuid(second.Out()), S_OK);
    // regex_match has to cover the whole text, so missing braces, lower-case digits or anything
    // trailing fails.
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    EXPECT_TRUE(std::regex_match(first.Gbk(), form)) << first.Gbk();
    EXPECT_NE(first.Gbk(), second.Gbk());
}

// A plug-in's texts become a program and its arguments, never a shell line.
TEST(TKTools, RunProgramStartsTheProgramWithAnArgumentList)
{
    auto tools = Tools();
    // Starts filled, so the empty text after a successful start shows that the call clears it.
    ScopedBstr error("old");
    {
        // The recorder lives in this block only; the call after it runs without one and has to
        // fail by itself.
        RecordedProgramStarts starts;
        // Quotes group "a b" into one argument and are dropped; the semicolon is an ordinary
        // character of the next.
        EXPECT_EQ(tools->RunProgram(ScopedBstr("notify-send"), ScopedBstr("\"a b\" c;reboot"), error.Out()), S_OK);
        EXPECT_EQ(error.Gbk(), "");
        ASSERT_EQ(starts.calls.size(), 1u);
        EXPECT_EQ(starts.calls[0], (std::vector<std::string>{"notify-send", "a b", "c;reboot"}));
    }
    // A failed start still returns S_OK; the failure is told by the error text alone.
    EXPECT_EQ(tools->RunProgram(ScopedBstr("no-such-program-here"), ScopedBstr(""), error.Out()), S_OK);
    EXPECT_NE(error.Gbk().find("失败"), std::string::npos) << error.Gbk();
}

// A stand-in for the menu class, which the program registers elsewhere.
class FakeMenu : public DispatchObject<ITKMenu> {
public:
    HRESULT AddItem(std::int32_t, BSTR, IDispatch*, BSTR, std::int32_t, std::int32_t*) override { return S_OK; }
    HRESULT RemoveItem(std::int32_t, std::int32_t, IDispatch*) override { return S_OK; }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKMenu ? static_cast<ITKMenu*>(this)
                                                                                  : nullptr;
    }
};

TEST(TKClientObjects, TheMenuByItsExactNameOneObjectPerClientObjects)
{
    RegisterClientClasses();
    // Removes a menu class that an earlier test may have left, so the first lookup has to fail.
    RevokeClassObject(CLSID_TKMenu);
    auto objects = CreateByClsid<ITKClientObjects>(CLSID_TKClientObjects, IID_ITKClientObjects);
    ASSERT_TRUE(objects);
    ComPtr<IDispatch> menu;
    EXPECT_EQ(objects->GetObject(ScopedBstr("TKCMenu"), menu.Out()), E_FAIL);  // no menu class yet
    EXPECT_FALSE(menu);

    RegisterClassObject(CLSID_TKMenu, ComPtr<ComClassFactory<FakeMenu>>::Adopt(new ComClassFactory<FakeMenu>).Get());
    ComPtr<IDispatch> again;
    // The same client object that just failed now finds the menu, so a failed lookup isn't
    // remembered.
    EXPECT_EQ(objects->GetObject(ScopedBstr("TKCMenu"), menu.Out()), S_OK);
    EXPECT_EQ(objects->GetObject(ScopedBstr("TKCMenu"), again.Out()), S_OK);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu.Get(), again.Get());

    // A name in the wrong case returns S_OK and leaves the out pointer alone. The marker is a raw
    // pointer because a ComPtr would try to release this made-up address.
    IDispatch* untouched = reinterpret_cast<IDispatch*>(0x1);
    EXPECT_EQ(objects->GetObject(ScopedBstr("tkcmenu"), &untouched), S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<IDispatch*>(0x1));
    // Later tests must not find the fake.
    RevokeClassObject(CLSID_TKMenu);
}

}  // namespace
