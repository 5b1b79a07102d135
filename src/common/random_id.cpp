#include "common/random_id.h"

#include <QUuid>

#include <cstdlib>
#include <ctime>

DWORD MakeRandomId()
{
    const DWORD fromUuid = QUuid::createUuid().data1;
    if (fromUuid >= 1000) return fromUuid;
    // Rarely the first 32 bits are too small: take 1000 to 32767 from the time-seeded generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const DWORD r = static_cast<DWORD>(std::rand()) & 0x7FFF;
    return 1000 + r * 31767 / 32767;
}
