#pragma once
// The table of creatable classes, which CoCreateInstance reads. Linux keeps no registry of classes:
// the program registers a factory for each class of its own, and the plug-in list records each class
// id that a plug-in library lists together with that library's path. Creating a plug-in class opens
// its library (which stays open until the table forgets the plug-in classes) and asks its
// DllGetClassObject for the factory.
#include "plugin_api/tk_plugin.h"

#include <string>

// The table holds a reference to the factory until the class is revoked.
void RegisterClassObject(const CLSID& clsid, IClassFactory* factory);
void RevokeClassObject(const CLSID& clsid);

// A class served by the plug-in library at path (GBK); a later record of the same id replaces it.
void RegisterModuleClass(const CLSID& clsid, const std::string& path);
// Forgets every plug-in class and closes the libraries that were opened for them and say, through
// DllCanUnloadNow, that none of their objects is alive; the others stay loaded for the run.
void ForgetModuleClasses();

// CoCreateInstance itself is declared with the plug-in interfaces (plugin_api/tk_plugin.h): every
// context is served in process, and outer objects are refused.
