/*
 * Looks up a command id in the rows and runs its handler or reports its state. Run, Has and
 * StateOf share Find, whose pointer holds only until the next Add.
 */
#include "controls/command_table.h"

void CommandTable::Add(UINT first, UINT last, Command command, Update update)
{
    m_rows.push_back({first, last == 0 ? first : last, std::move(command), std::move(update)});
}

const CommandTable::Row* CommandTable::Find(UINT id) const
{
    // Searching from the back lets the latest row win.
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row)
        if (id >= row->first && id <= row->last) return &*row;
    return nullptr;
}

BOOL CommandTable::Has(UINT id) const
{
    return Find(id) != nullptr;
}

BOOL CommandTable::Run(UINT id) const
{
    const Row* row = Find(id);
    // A row may exist just for its state; Has then says TRUE while Run returns FALSE.
    if (row == nullptr || !row->command) return FALSE;
    row->command(id);
    return TRUE;
}

CommandState CommandTable::StateOf(UINT id) const
{
    const Row* row = Find(id);
    if (row == nullptr) return {false, false};
    if (row->update) return row->update(id);
    return {static_cast<bool>(row->command), false};
}
