/*
 * Both lambdas given to the links share one KeptSections. Its maps answer for the schedule while
 * no book is attached, and the book's own tables answer while one is. The global weak pointer lets
 * attach and detach find that hold without keeping it alive, so it ends with the last copy of the
 * lambdas. Connect first: an attach that finds no hold returns without effect.
 */
#include "calendar/schedule_settings_sections.h"

#include "calendar/schedule_book.h"
#include "common/settings_links.h"

#include <map>
#include <memory>
#include <string>

namespace {

// What the file held for the sections that nothing in the program owns yet.
struct KeptSections {
    // Tells a load that brought empty maps from no load at all; in the latter case scheduleMaps
    // returns false and leaves the caller's maps as they were.
    bool scheduleLoaded = false;
    std::map<std::string, std::string> clocks;
    std::map<std::string, std::string> plans;
    // Not owned, so a book has to be detached before it is destroyed.
    CScheduleBook* schedule = nullptr;
};

// The sections of the links connected last.
std::weak_ptr<KeptSections> g_keptSections;

}  // namespace

void ConnectScheduleSections(SettingsLinks& links)
{
    auto kept = std::make_shared<KeptSections>();
    g_keptSections = kept;
    links.loadScheduleMaps = [kept](const std::map<std::string, std::string>& clocks,
                                    const std::map<std::string, std::string>& plans) {
        kept->scheduleLoaded = true;
        kept->clocks = clocks;
        kept->plans = plans;
        if (kept->schedule != nullptr) kept->schedule->LoadSchedule(clocks, plans);
    };
    links.scheduleMaps = [kept](std::map<std::string, std::string>& clocks,
                                std::map<std::string, std::string>& plans) {
        if (kept->schedule != nullptr) {
            clocks = kept->schedule->m_reminders;
            plans = kept->schedule->m_notes;
            return true;
        }
        if (!kept->scheduleLoaded) return false;
        clocks = kept->clocks;
        plans = kept->plans;
        return true;
    };
}

void AttachScheduleBook(CScheduleBook* book)
{
    const std::shared_ptr<KeptSections> kept = g_keptSections.lock();
    if (kept == nullptr) return;
    kept->schedule = book;
    book->LoadSchedule(kept->clocks, kept->plans);
}

void DetachScheduleBook(const CScheduleBook* book)
{
    const std::shared_ptr<KeptSections> kept = g_keptSections.lock();
    if (kept == nullptr || kept->schedule != book) return;
    // The tables are copied before the pointer is dropped, and count as loaded even if no load
    // ever ran, so later saves still write them.
    kept->clocks = book->m_reminders;
    kept->plans = book->m_notes;
    kept->scheduleLoaded = true;
    kept->schedule = nullptr;
}
