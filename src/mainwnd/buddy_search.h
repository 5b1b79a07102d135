#pragma once
// The buddy search behind the search box: the host list's buddies whose name, host, login name,
// groups or address match the typed text, Chinese names also by their pinyin or its initials. Exact
// matches come first, then partial ones, each in host-list order, at most ten and one per address.
#include "mainwnd/buddy_pick_row.h"

#include <string>
#include <string_view>
#include <vector>

class CBuddyList;

constexpr std::size_t kSearchResultLimit = 10;

std::vector<BuddyPickRow> SearchBuddies(const CBuddyList& buddies, std::string_view text,
                                        std::size_t limit = kSearchResultLimit);
