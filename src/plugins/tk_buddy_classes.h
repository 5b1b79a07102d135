#pragma once
// Makes the buddy snapshot and collection classes creatable through CoCreateInstance, for the program
// and its plug-ins. Called once at start; calling it again changes nothing.
void RegisterBuddyClasses();
