#pragma once
// A test's panel shown in the application shell as the program shows its own: the panel asks the
// application, whose port, group rules and companions serve the panel's engine, with the panel as its
// buddy views. The panel takes its engine back from the shell when it goes, before the application.
#include "app/messenger_app.h"
#include "support/panel_over_test_engine.h"

class PanelInShell : public PanelOverTestEngine {
public:
    explicit PanelInShell(CMessengerApp& app) : PanelOverTestEngine(&app), m_app(app)
    {
        app.ConnectEngine(engine);
        app.SetBuddyPanel(this);
    }
    ~PanelInShell() override
    {
        if (m_app.ShellOfEngine().Access().Panel() == this) m_app.SetBuddyPanel(nullptr);
        if (m_app.ConnectedEngine() == &engine) m_app.DisconnectEngine();
        TakeBackPort();
    }

private:
    CMessengerApp& m_app;
};
