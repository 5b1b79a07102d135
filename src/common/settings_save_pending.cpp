#include "common/settings.h"

// Holds the place of the settings save, which is built apart; until it is merged the values stay in
// memory. Delete this file when the real CSettings::Save arrives.
void CSettings::Save(DWORD, BOOL, BOOL)
{
}
