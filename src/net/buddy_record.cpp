/*
 * Counts the holders of a buddy record and frees it, with the modulus it owns, when none is left.
 */
#include "net/buddy_record.h"

void RetainBuddy(BuddyRecord* record)
{
    ++record->referenceCount;
}

void FreePeerModulus(BuddyRecord* record)
{
    delete[] record->peerModulus;
    record->peerModulus = nullptr;
    record->peerModulusLength = 0;
    record->peerCapability = 0;
}

BOOL ReleaseBuddy(BuddyRecord* record)
{
    if (--record->referenceCount > 0) return FALSE;
    FreePeerModulus(record);
    delete record;
    return TRUE;
}

void DiscardBuddy(BuddyRecord* record)
{
    FreePeerModulus(record);
    // Remaining holders free the record later through ReleaseBuddy.
    if (record->referenceCount <= 0) delete record;
}
