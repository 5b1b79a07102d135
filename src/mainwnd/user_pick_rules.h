#pragma once
// The rules of the dialogs in which the user ticks buddies (the buddy-group manager's and the
// plug-ins' picker), without their windows: the order of the rows by a column, the rows a plug-in is
// offered, the picked addresses and what OK must tell instead of closing.
#include "mainwnd/buddy_pick_row.h"

#include <string>
#include <string_view>
#include <vector>

class CBuddyList;

// The order of two rows by a column (0 name, 1 host, 2 login name, 3 peer group, 4 own group,
// 5 address): negative, zero or positive. Texts compare as unsigned GBK bytes, the address as the
// number it is stored as (network order, so the fourth octet weighs most).
int ComparePickRows(const BuddyPickRow& a, const BuddyPickRow& b, int column);
// An exchange sort by the column: rows that compare equal may change places.
void SortPickRows(std::vector<BuddyPickRow>& rows, int column, bool ascending);

// The rows a plug-in's picker offers: every known user in host-list order, less plain IPMSG clients
// when extendedOnly, less those the local user files under another group when group is not empty.
// The image is the head icon + 1. preset "all" (any case, blanks around it ignored) ticks every row,
// otherwise the rows whose dotted address is one of its "|"-separated texts.
std::vector<BuddyPickRow> PluginPickRows(const CBuddyList& buddies, std::string_view preset,
                                         std::string_view group, bool extendedOnly);

// The dotted addresses of the ticked rows in row order, joined by "|"; count gets their number.
std::string TickedAddresses(const std::vector<BuddyPickRow>& rows, int* count);

// What OK shows instead of closing the picker, "" when the pick stands: nothing picked, or not the
// required number (0: any number) of users.
std::string PickRefusal(const std::string& picked, int count, long required);
