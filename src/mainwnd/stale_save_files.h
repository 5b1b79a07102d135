#pragma once
// A run killed during a save leaves the temporary file of that save beside its target, and a run killed
// during a receive leaves partial files; start-up removes such files from every folder the program saves
// into and the partial files that the receive journal names, then keeps this run's journal.
class CSettings;

// Call once the instance is the user's only one and while no save is under way.
void RemoveLeftoversOfKilledSaves(const CSettings& settings);
