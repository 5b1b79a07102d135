#pragma once
// The program's object model as plug-ins see it: the root object (handed out by
// ITKModuleSite::GetRoot) with its events, buddy snapshots, menus, client objects, the folder bar,
// tools and the calendar. Plug-ins call through these tables; texts are BSTRs (the program's
// texts are GBK inside and reach a plug-in as UTF-16), numbers the interfaces call "long" are
// std::int32_t, and values that carried a pointer in a long are std::uintptr_t.
#include "plugin_api/tk_plugin.h"

// The program's root object. Slots 7 to 19.
class ITKRoot : public IDispatch {
public:
    // "Tovik.ClientObjects", "Tovik.Menu", "Tovik.Calendar" or "Tovik.Tools" (exact case): the one
    // object of that name for the whole run. Another name: S_OK and nothing written.
    virtual HRESULT GetObject(BSTR name, IDispatch** object) = 0;
    virtual HRESULT GetVersion(BSTR* version) = 0;
    // Snapshots (ITKBuddyCollection) of every known user, or of one group's: ownGroup VARIANT_FALSE
    // compares the group under which the local user files the buddy, else the buddy's own group.
    virtual HRESULT GetUsers(IDispatch** users) = 0;
    virtual HRESULT GetUsersOfGroup(BSTR group, VARIANT_BOOL ownGroup, IDispatch** users) = 0;
    // The known user with this dotted IPv4 address (ITKBuddy), or null and S_FALSE.
    virtual HRESULT GetUser(BSTR ip, IDispatch** user) = 0;
    // The configuration set (ITKData) shared by all plug-ins and kept with the settings.
    virtual HRESULT GetConfigData(IDispatch** data) = 0;
    virtual HRESULT GetDataPath(BSTR* path) = 0;
    // addresses and files are "|"-separated lists.
    virtual HRESULT SendMsg(BSTR addresses, BSTR text, BSTR files) = 0;
    // Lets the user pick users; result: their dotted addresses joined by "|".
    virtual HRESULT SelectUsers(BSTR title, BSTR preset, BSTR group, std::int32_t count,
                                VARIANT_BOOL extendedOnly, BSTR* result) = 0;
    virtual HRESULT OpenChat(BSTR ip) = 0;
    virtual HRESULT RefreshUsers() = 0;
    // The main window's handle (the program's window handle as a number), 0 without one.
    virtual HRESULT GetMainWnd(std::uintptr_t* window) = 0;
    virtual HRESULT GetMyInfo(BSTR* name, BSTR* host, BSTR* ip, BSTR* mac, std::int32_t* port) = 0;
};

// The root's events, invoked on a sink's IDispatch by these numbers; each returns a long.
enum TKRootEvent : DISPID {
    TK_OnUserEnter = 1,        // eight BSTRs: display name, nickname, host, login name, memo group,
    TK_OnUserExit = 2,         // own group, dotted IPv4 address, MAC text
    TK_OnSkinChange = 3,       // four longs: frame, font, background 1, background 2 colours
    TK_OnFolderBarChange = 4,  // two longs: the folder shown and the folder being shown
    TK_BeforeRecvMsg = 5       // seven BSTRs (display name, host, group, IP, MAC, text, font tag) and
                               // the verdict cell, VT_BYREF | VT_I4, holding 0 when the sink is called
};

// What a sink writes into the verdict cell of TK_BeforeRecvMsg.
enum TKRecvVerdict : std::int32_t {
    TK_RecvAsUsual = 0,
    TK_RecvDrop = -1,
    TK_RecvLogOnly = -2,
    TK_RecvNoticeOnly = -3,
    TK_RecvLogAndNotice = -4
};

// A snapshot of one buddy; setters change the snapshot only. Slots 7 to 32; all answer S_OK.
class ITKBuddy : public IDispatch {
public:
    virtual HRESULT GetMemoName(BSTR* text) = 0;
    virtual HRESULT SetMemoName(BSTR text) = 0;
    virtual HRESULT GetUserName(BSTR* text) = 0;
    virtual HRESULT SetUserName(BSTR text) = 0;
    virtual HRESULT GetMemoGroup(BSTR* text) = 0;
    virtual HRESULT SetMemoGroup(BSTR text) = 0;
    virtual HRESULT GetGroup(BSTR* text) = 0;
    virtual HRESULT SetGroup(BSTR text) = 0;
    virtual HRESULT GetHostName(BSTR* text) = 0;
    virtual HRESULT SetHostName(BSTR text) = 0;
    virtual HRESULT GetLoginName(BSTR* text) = 0;
    virtual HRESULT SetLoginName(BSTR text) = 0;
    virtual HRESULT GetMAC(BSTR* text) = 0;
    virtual HRESULT SetMAC(BSTR text) = 0;
    virtual HRESULT GetPort(std::int32_t* port) = 0;
    virtual HRESULT SetPort(std::int32_t port) = 0;
    virtual HRESULT GetIPNumber(std::int32_t* address) = 0;  // network byte order
    virtual HRESULT SetIPNumber(std::int32_t address) = 0;
    virtual HRESULT GetIP(BSTR* text) = 0;
    virtual HRESULT SetIP(BSTR text) = 0;
    virtual HRESULT GetPersonalText(BSTR* text) = 0;
    virtual HRESULT SetPersonalText(BSTR text) = 0;
    // A new icon of the stored index from the first or second shared head-icon list: the address of
    // a QIcon made with new, which the caller deletes; 0 when the list has no such picture.
    virtual HRESULT GetIcon(VARIANT_BOOL firstList, std::uintptr_t* icon) = 0;
    virtual HRESULT GetVersion(BSTR* text) = 0;
    virtual HRESULT SetVersion(BSTR text) = 0;
    virtual HRESULT SetIcon(VARIANT_BOOL firstList, std::int32_t index) = 0;
};

// An ordered list of buddy snapshots, from index 0. Slots 7 to 10.
class ITKBuddyCollection : public IDispatch {
public:
    virtual HRESULT Item(std::int32_t index, IDispatch** buddy) = 0;
    virtual HRESULT GetCount(std::int32_t* count) = 0;
    virtual HRESULT Add(IDispatch* buddy) = 0;
    virtual HRESULT Remove(std::int32_t index) = 0;
};

// The program's menus: a plug-in adds an item to a menu kind (0 to 18) before the item whose text is
// anchor; path levels are separated by "@@", "||" before or after a level asks for a separator.
// Slots 7 and 8.
class ITKMenu : public IDispatch {
public:
    // id: the item's command number; -1, or the existing item's number with E_FAIL when this kind
    // already has the path.
    virtual HRESULT AddItem(std::int32_t kind, BSTR anchor, IDispatch* callback, BSTR path, std::int32_t order,
                            std::int32_t* id) = 0;
    virtual HRESULT RemoveItem(std::int32_t kind, std::int32_t id, IDispatch* callback) = 0;
};

// Implemented by a plug-in for its menu items. Slots 7 and 8.
class ITKMenuCallback : public IDispatch {
public:
    // selection: an ITKDataCollection or ITKData describing what the menu was opened on, or empty.
    virtual HRESULT OnCommand(std::int32_t kind, std::int32_t id, VARIANT selection) = 0;
    // While the menu opens: caption (null on entry) replaces the item's text when the plug-in sets
    // it; state 1 greys the item, 2 checks it.
    virtual HRESULT OnUpdate(std::int32_t kind, std::int32_t id, VARIANT selection, BSTR* caption,
                             std::int32_t* state) = 0;
};

// Slot 7: "TKCMenu" gives the menu object.
class ITKClientObjects : public IDispatch {
public:
    virtual HRESULT GetObject(BSTR name, IDispatch** object) = 0;
};

// Slot 7: puts the plug-in's window (the address of its QWidget) into the main window's folder bar
// as a new folder with this caption; index: the new folder's number.
class ITKFolderBar : public IDispatch {
public:
    virtual HRESULT AddFolder(BSTR caption, std::uintptr_t window, std::int32_t* index) = 0;
};

// Slots 7 to 10.
class ITKTools : public IDispatch {
public:
    virtual HRESULT NewGuid(BSTR* text) = 0;
    virtual HRESULT RunProgram(BSTR program, BSTR parameters, BSTR* error) = 0;
    // flags: 1 whole syllables (else first letters), 2 "?" for a character without one.
    virtual HRESULT GetPinyin(BSTR text, std::int32_t flags, BSTR* result) = 0;
    virtual HRESULT Md5(BSTR text, BSTR* hex) = 0;
};

// The Gregorian and lunar calendar and the schedule panel's day notes and reminders. Slots 7 to 31;
// months count from 1.
class ITKCalendar : public IDispatch {
public:
    virtual HRESULT IsLeapYear(std::int16_t year, VARIANT_BOOL* leap) = 0;
    virtual HRESULT GetDayOfWeek(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* weekday) = 0;
    virtual HRESULT GetMonthDays(std::int16_t y, std::int16_t m, std::int32_t* days) = 0;
    virtual HRESULT GetLunarMonthDays(std::int16_t lunarYear, std::int16_t lunarMonth, std::int32_t* days) = 0;
    virtual HRESULT GetLunarYearDays(std::int16_t lunarYear, std::int32_t* days) = 0;
    virtual HRESULT GetLunarLeapMonth(std::int16_t lunarYear, std::int32_t* month) = 0;
    virtual HRESULT GetLunarYearText(std::int16_t lunarYear, BSTR* text) = 0;
    virtual HRESULT GetLunarMonthText(std::int16_t lunarMonth, VARIANT_BOOL traditional, BSTR* text) = 0;
    virtual HRESULT GetLunarDayText(std::int16_t lunarDay, BSTR* text) = 0;
    virtual HRESULT GetDaysBetween(std::int16_t y1, std::int16_t m1, std::int16_t d1, std::int16_t y0,
                                   std::int16_t m0, std::int16_t d0, std::int32_t* days) = 0;
    virtual HRESULT SolarToLunar(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* lunarYear,
                                 std::int32_t* lunarMonth, std::int32_t* lunarDay, std::int32_t* term) = 0;
    virtual HRESULT LunarToSolar(std::int16_t lunarYear, std::int16_t lunarMonth, std::int16_t lunarDay,
                                 std::int32_t* y, std::int32_t* m, std::int32_t* d) = 0;
    virtual HRESULT DaysToLunar(std::int32_t days, std::int32_t* lunarYear, std::int32_t* lunarMonth,
                                std::int32_t* lunarDay) = 0;
    virtual HRESULT LunarToDays(std::int16_t lunarYear, std::int16_t lunarMonth, std::int16_t lunarDay,
                                std::int32_t* days) = 0;
    virtual HRESULT DaysToSolar(std::int32_t days, std::int32_t* y, std::int32_t* m, std::int32_t* d) = 0;
    virtual HRESULT GetSolarTerm(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* term) = 0;
    virtual HRESULT GetDayLabel(std::int16_t y, std::int16_t m, std::int16_t d, VARIANT_BOOL* isTerm,
                                BSTR* text) = 0;
    virtual HRESULT GetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR* text) = 0;
    virtual HRESULT SetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR text, VARIANT_BOOL save) = 0;
    virtual HRESULT DeleteDayNote(std::int16_t y, std::int16_t m, std::int16_t d, VARIANT_BOOL save) = 0;
    virtual HRESULT GetReminderTimes(std::int16_t y, std::int16_t m, std::int16_t d, BSTR* times) = 0;
    virtual HRESULT GetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                                std::int16_t s, VARIANT_BOOL* prompt, BSTR* text, VARIANT_BOOL* run,
                                BSTR* program, BSTR* parameters, std::int32_t* state) = 0;
    virtual HRESULT SetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                                std::int16_t s, VARIANT_BOOL prompt, BSTR text, VARIANT_BOOL run, BSTR program,
                                BSTR parameters, VARIANT_BOOL save) = 0;
    virtual HRESULT DeleteReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h,
                                   std::int16_t mi, std::int16_t s, VARIANT_BOOL save) = 0;
    virtual HRESULT GoToDate(std::int16_t y, std::int16_t m, std::int16_t d) = 0;
};

// The menu kinds a plug-in names in ITKMenu::AddItem.
enum TKMenuKind : std::int32_t {
    TK_MenuTray = 0,
    TK_MenuBuddyTree = 1,
    TK_MenuBuddyList = 2,
    TK_MenuPanelMore = 3,
    TK_MenuMultiChatUsers = 4,
    TK_MenuSearchResults = 5,
    TK_MenuCustomFace = 6,
    TK_MenuScheduleDay = 7,
    TK_MenuReminderNotice = 8,
    TK_MenuStatus = 9,
    TK_MenuGroupList = 10,
    TK_MenuChatQuickReply = 11,
    TK_MenuGroupQuickReply = 12,
    TK_MenuChatSendOptions = 13,
    TK_MenuMultiSendOptions = 14,
    TK_MenuGroupSendOptions = 15,
    TK_MenuChatPlugins = 16,
    TK_MenuMultiPlugins = 17,
    TK_MenuGroupPlugins = 18
};

constexpr IID IID_ITKRoot = {0xD9F81B17, 0xC3DC, 0x4AE6, {0x95, 0x83, 0x53, 0x8E, 0xE3, 0xCD, 0x6E, 0x41}};
constexpr IID DIID__ITKRootEvents = {0x22F47FD2, 0xB84D, 0x443E, {0xAC, 0x16, 0xF3, 0x7B, 0x4E, 0x51, 0x9C, 0xF2}};
constexpr IID IID_ITKBuddy = {0x5A049B46, 0x8A6E, 0x4ABD, {0xA8, 0xE0, 0x56, 0x55, 0xBC, 0x23, 0x50, 0xF4}};
constexpr IID IID_ITKBuddyCollection = {0x8F49418B, 0xB865, 0x458B, {0xA9, 0xC7, 0xD6, 0xDA, 0x6E, 0x71, 0x16, 0x4B}};
constexpr IID IID_ITKMenu = {0x1375AD4B, 0x09BC, 0x4E76, {0x8F, 0x5B, 0x37, 0xEB, 0xEB, 0x2D, 0x63, 0x66}};
constexpr IID IID_ITKMenuCallback = {0xB4E0B06E, 0x9AF1, 0x47FB, {0xB8, 0x25, 0xFE, 0x57, 0x66, 0xCB, 0x79, 0x6E}};
constexpr IID IID_ITKClientObjects = {0x895766C5, 0xF022, 0x4097, {0x95, 0x41, 0x8B, 0x27, 0x8E, 0x83, 0xFF, 0xAD}};
constexpr IID IID_ITKFolderBar = {0x91B88014, 0x9BAE, 0x43BC, {0xBB, 0x88, 0x24, 0xF5, 0x93, 0x9D, 0x7F, 0x17}};
constexpr IID IID_ITKTools = {0xB8CE4D69, 0x9327, 0x4BA4, {0xA8, 0xCC, 0xEA, 0x67, 0x79, 0x51, 0xDC, 0xF7}};
constexpr IID IID_ITKCalendar = {0x130A07F6, 0x648C, 0x4877, {0xAC, 0x88, 0xC0, 0x57, 0x4B, 0xF5, 0x38, 0x7B}};
constexpr CLSID CLSID_TKBuddy = {0x78669512, 0xA747, 0x4933, {0x8D, 0xEC, 0x6C, 0x11, 0x96, 0x59, 0x9B, 0xFB}};
constexpr CLSID CLSID_TKBuddyCollection = {0x39AF7A0C, 0xF38A, 0x420F, {0x96, 0x11, 0x6C, 0x84, 0x83, 0x75, 0x97, 0x7B}};
constexpr CLSID CLSID_TKMenu = {0x47584F96, 0x2CD2, 0x4C0C, {0x97, 0xCB, 0x68, 0xC5, 0x48, 0xC8, 0x00, 0x66}};
constexpr CLSID CLSID_TKClientObjects = {0xA5CAC5D2, 0x0527, 0x414B, {0x97, 0x9F, 0x0F, 0xAA, 0x32, 0x56, 0x46, 0xCC}};
constexpr CLSID CLSID_TKFolderBar = {0xCBAFFFA3, 0x8012, 0x4E65, {0x90, 0x2C, 0x9D, 0xF4, 0x36, 0x0B, 0xFC, 0x3B}};
constexpr CLSID CLSID_TKTools = {0x1129492B, 0xBE39, 0x4F68, {0x9F, 0xB2, 0x95, 0x4A, 0x15, 0x64, 0x2C, 0xE6}};
constexpr CLSID CLSID_TKCalendar = {0x88118872, 0xFA84, 0x4324, {0xBD, 0x58, 0x8A, 0x80, 0x4A, 0xBB, 0x33, 0x9D}};
