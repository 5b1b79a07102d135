#pragma once
// A run killed during a save leaves the temporary file of that save beside its target; start-up
// removes such files from every folder the program saves into.
class CSettings;

// Call once the instance is the user's only one and while no save is under way.
void RemoveLeftoversOfKilledSaves(const CSettings& settings);
