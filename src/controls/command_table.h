#pragma once
// The commands a window answers, as a table: each id (or range of ids) with what it does and, when
// its state depends on something, the state it shows in a menu. WM_COMMAND runs the row of its id, and
// before a popup opens the window asks the table for every item's state: an item with no row is
// disabled, one with a command but no state handler is enabled, so a menu added later needs only its
// rows.
#include "controls/menu_table.h"
#include "platform/win_types.h"

#include <functional>
#include <vector>

class CommandTable {
public:
    using Command = std::function<void(UINT id)>;
    using Update = std::function<CommandState(UINT id)>;

    // The commands first..last (one id when last is 0); a later row for the same id wins.
    void Add(UINT first, UINT last, Command command, Update update = nullptr);
    BOOL Has(UINT id) const;
    // Runs the command; FALSE when the table has none for that id.
    BOOL Run(UINT id) const;
    CommandState StateOf(UINT id) const;

private:
    struct Row {
        UINT first, last;
        Command command;
        Update update;
    };
    const Row* Find(UINT id) const;
    std::vector<Row> m_rows;
};
