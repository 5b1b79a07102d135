#pragma once
// How much an object of the object model holds, followed into the objects it holds: data sets,
// collections of sets and of buddies, and buddy snapshots. The automation bus bounds its clients by
// it. Everything is read through the interfaces, so any implementation can be measured.
#include "plugin_api/tk_com_interfaces.h"

#include <cstddef>
#include <unordered_set>

// Bytes held by object and by every object it holds that is not in counted yet (each is then added
// to counted, so an object held twice counts once and a ring of objects ends).
std::size_t ObjectFootprint(IUnknown* object, std::unordered_set<IUnknown*>& counted);

// What one item of a data set holds: its key and value bytes (texts in UTF-16) and the set's own
// share for it. Anything that adds items measures them by it.
std::size_t DataItemBytes(std::size_t keyBytes, std::size_t valueBytes);

// Whether target is object itself or held by it at any depth.
bool ObjectHolds(IUnknown* object, IUnknown* target);

// The object's identity: its IUnknown, without a reference (objects compare by it).
IUnknown* ObjectIdentity(IUnknown* object);
