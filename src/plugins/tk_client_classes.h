#pragma once
// Makes the client-objects and tools classes creatable through CoCreateInstance, for the root and for
// plug-ins. Called once at start; calling it again changes nothing.
void RegisterClientClasses();
