#pragma once
// The application's side of the controls' links for a test, registered while it lives; its members
// are named as the application's.
#include "controls/app_settings.h"

class FakeAppLinks {
public:
    FakeAppLinks()
    {
        RegisterControlsLinks({[this] { return m_pSettings; },
                               [this](BOOL large) { return large ? &m_imageListLarge : &m_imageListSmall; },
                               [this] { return m_nHeadIconCount; },
                               {}});
    }
    ~FakeAppLinks() { RegisterControlsLinks({}); }
    FakeAppLinks(const FakeAppLinks&) = delete;
    FakeAppLinks& operator=(const FakeAppLinks&) = delete;

    CSettings* m_pSettings = nullptr;
    ImageList m_imageListSmall;
    ImageList m_imageListLarge;
    int m_nHeadIconCount = 0;
};
