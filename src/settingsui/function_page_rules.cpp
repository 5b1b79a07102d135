/*
 * Works out a new status word and a timer plan from plain values, leaving it to the caller to
 * store and carry them out.
 */
#include "settingsui/function_page_rules.h"

DWORD StatusWithSwitches(DWORD status, const std::array<bool, 5>& switchedOn)
{
    for (std::size_t i = 0; i < kFunctionStatusBits.size(); ++i) {
        if (switchedOn[i])
            status &= ~kFunctionStatusBits[i];
        else
            status |= kFunctionStatusBits[i];
    }
    return status;
}

AutoRefreshPlan PlanAutoRefresh(bool wasOn, int oldMinutes, bool on, int minutes, bool hasOwner)
{
    AutoRefreshPlan plan;
    plan.storedMinutes = minutes;
    if (on != wasOn) {
        if (on && hasOwner) {
            if (plan.storedMinutes < kLowestRefreshMinutes) plan.storedMinutes = kLowestRefreshMinutes;
            plan.rearm = true;
        } else if (!on) {
            plan.stop = true;
        }
    }
    // New minutes also restart a timer that stays on: 30 changed to 45 sets rearm with
    // storedMinutes 45.
    if (on && plan.storedMinutes != oldMinutes) plan.rearm = true;
    return plan;
}
