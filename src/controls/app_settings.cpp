#include "controls/app_settings.h"

namespace {
CSettings* g_settings = nullptr;
}

CSettings* AppSettings()
{
    return g_settings;
}

void SetAppSettings(CSettings* settings)
{
    g_settings = settings;
}
