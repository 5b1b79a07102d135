/*
 * Converts memo details between the stored text and six fields, tests such a text for content, and
 * formats buddy keys for display.
 */
#include "common/memo_info_text.h"

#include "common/string_helpers.h"

#include <vector>

MemoInfoFields SplitMemoInfo(const std::string& info)
{
    MemoInfoFields fields;
    const std::vector<std::string> pieces = SplitString(info, kMemoInfoSeparator, true, true);
    // Pieces past the sixth are dropped.
    for (std::size_t i = 0; i < pieces.size() && i < fields.size(); ++i)
        fields[i] = pieces[i];
    return fields;
}

std::string JoinMemoInfo(const MemoInfoFields& fields)
{
    std::string info;
    for (const std::string& field : fields)
        info += field + kMemoInfoSeparator;
    return info;
}

bool MemoInfoHasContent(const std::string& info)
{
    // Separators go first, since trimming alone would keep them: a text of six separators counts
    // as empty.
    return !TrimWhiteSpace(ReplaceAll(info, kMemoInfoSeparator, "")).empty();
}

std::string DisplayedMemoKey(const std::string& key)
{
    if (key.size() != kMemoKeyLength) return key;
    std::string shown;
    for (std::size_t i = 0; i < key.size(); i += 2) {
        // The dash precedes each pair but the first: 0011223344FF becomes 00-11-22-33-44-FF.
        if (i > 0) shown += '-';
        shown += key.substr(i, 2);
    }
    return shown;
}
