#pragma once
// Programs with the Reversi plug-in for the tests: each host has a data folder with the built library
// in its Plugins folder, its own plug-in list, and a data channel faked between the hosts of this
// process; and the game window's parts as a user reaches them.
#include "common/byte_buffer.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "platform/com_text.h"
#include "platform/text_encoding.h"
#include "plugins/data_object_stream.h"
#include "plugins/module_site_host.h"
#include "plugins/plugin_data_intake.h"
#include "plugins/plugin_info.h"
#include "plugins/plugin_list.h"
#include "plugins/tk_data_classes.h"
#include "plugins/tk_module_site.h"
#include "reversi/board.h"
#include "reversi/board_geometry.h"
#include "support/pump_events.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;


inline const char kGameClass[] = "{C1C9FC9E-12CB-4E99-B213-F3EEB83EB96D}";

class Host;
inline std::map<std::string, Host*> g_hosts;  // by address, for the fake data channel

// One program: its data folder with the plug-in installed, its plug-in list, and a data channel that
// hands every image to the host of the address from the event loop, as the real channel does.
class Host : public ModuleSiteHost, public PluginSendJobs {
public:
    // root: what the plug-in's site hands out as the program's root object (not held), or null.
    explicit Host(std::string address, IDispatch* root = nullptr) : m_address(std::move(address)), m_root(root)
    {
        RegisterDataClasses();
        m_folder = FreshTestFolder();
        std::filesystem::create_directories(m_folder + "/tovik/Plugins");
        std::filesystem::copy_file(PELORIN_GAME_LIBRARY, m_folder + "/tovik/Plugins/PelorinGame.so");
        std::strcpy(m_settings.SYSWORKDIR_STR, m_folder.c_str());
        list.SetSettings(&m_settings);
        list.SetSiteHost(this);
        g_hosts[m_address] = this;
        list.LoadPlugins();
    }
    ~Host() override
    {
        list.Clear();
        g_hosts.erase(m_address);
    }

    std::string OwnAddress() const override { return m_address; }
    IDispatch* Root() const override { return m_root; }
    PluginSendJobs* SendJobs() const override { return const_cast<Host*>(this); }
    void StartSendJob(CTKModuleSite& site, const std::string& to, const std::string& key,
                      std::unique_ptr<CByteBuffer> image) override
    {
        sentTo.push_back(to + " " + key);
        std::shared_ptr<CByteBuffer> carried(image.release());
        const std::string from = m_address;
        QTimer::singleShot(0, [&site, to, key, carried, from] {
            auto peer = g_hosts.find(to);
            if (peer == g_hosts.end()) {
                site.FireOnSendDataResult(to.c_str(), key.c_str(), -2);
                return;
            }
            if (TakeInPluginData(peer->second->list, *carried, htonl(ParseIpAddress(from.c_str()))))
                peer->second->untaken.push_back(key);
            site.FireOnSendDataResult(to.c_str(), key.c_str(), 0);
        });
    }

    CPluginInfo* Game() const
    {
        for (CPluginInfo* info : list.Running())
            if (info->clsidText == kGameClass) return info;
        return nullptr;
    }
    // A button of the notice the program shows for an untaken set.
    void Press(const char* key, const QString& button)
    {
        Game()->site->FireOnViewData(key, QStringToGbk(button).c_str());
    }

    CPluginList list;
    std::vector<std::string> untaken;  // keys of the sets left for the program's notices
    std::vector<std::string> sentTo;   // "address key" of every send, in order

private:
    std::string m_address;
    IDispatch* m_root;
    std::string m_folder;
    CSettings m_settings;
};

inline std::set<QWidget*> GameWindows()
{
    std::set<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"PelorinGameDialog"_s && widget->isVisible()) windows.insert(widget);
    return windows;
}

// The game window that appears while the action runs.
inline QWidget* NewGameWindow(const std::function<void()>& action)
{
    const std::set<QWidget*> before = GameWindows();
    action();
    for (QWidget* window : GameWindows())
        if (before.count(window) == 0) {
            window->findChild<QWidget*>(u"board"_s)->setProperty("frameMs", 0);
            return window;
        }
    return nullptr;
}

inline void Trigger(QWidget* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text().startsWith(text)) return action->trigger();
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

inline QString Status(QWidget* window)
{
    return window->findChild<QLabel*>(u"status"_s)->text();
}

inline QString Messages(QWidget* window)
{
    return window->findChild<QPlainTextEdit*>(u"messages"_s)->toPlainText();
}

inline void ClickCell(QWidget* window, int cell)
{
    QTest::mouseClick(window->findChild<QWidget*>(u"board"_s), Qt::LeftButton, {},
                      DiscTopLeft(cell) + QPoint(kDiscSize / 2, kDiscSize / 2));
}

inline QImage BoardImage(QWidget* window)
{
    return window->findChild<QWidget*>(u"board"_s)->grab().toImage();
}

// A set of the game's kind arriving at the host from the address, as another program could send it.
inline void Arrive(Host& host, const char* from, const char* key, int position = 0)
{
    void* made = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, &made), S_OK);
    auto* set = static_cast<ITKData*>(made);
    set->SetString(ScopedBstr("TK_Key"), ScopedBstr(key));
    if (position != 0) set->SetLong(ScopedBstr("PELORIN_KEY_POS"), position);
    set->SetString(ScopedBstr("TK_ModuleClsID"), ScopedBstr(kGameClass));
    CByteBuffer image;
    CDataObjectStream(set).Serialize(&image, TRUE);
    set->Release();
    if (TakeInPluginData(host.list, image, htonl(ParseIpAddress(from)))) host.untaken.push_back(key);
    // The game acts on what arrived from the event loop.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

// A's LAN command, the probe's answer from the address, and the invitation to it from the selection.
inline void InviteFrom(QWidget* window, Host& host, const char* address)
{
    Trigger(window, u"新游戏--局域网对战"_s);
    host.Game()->site->FireOnSendDataResult(address, "PELORIN_KEY_ASKPLGUIN", 0);
    QDialog* selection = window->findChild<QDialog*>();
    ASSERT_NE(selection, nullptr);
    auto* list = selection->findChild<QTreeWidget*>();
    ASSERT_GE(list->topLevelItemCount(), 1);
    list->topLevelItem(list->topLevelItemCount() - 1)->setSelected(true);
    QMetaObject::invokeMethod(selection, "accept");
}
