#pragma once
// The names under which the program serves its object model on the desktop session bus.

// The service the program claims, and the file that lets the bus start the program for it.
inline constexpr const char* kAutomationService = "org.tovik.Messenger";
// The root object; objects made for clients live under kAutomationObjectsPath + "/<number>".
inline constexpr const char* kAutomationRootPath = "/Root";
inline constexpr const char* kAutomationObjectsPath = "/Objects";

// Errors, each with a text that says more.
inline constexpr const char* kBusErrorNotReady = "org.tovik.Messenger.Error.NotReady";
inline constexpr const char* kBusErrorFailed = "org.tovik.Messenger.Error.Failed";
inline constexpr const char* kBusErrorUnknownClass = "org.tovik.Messenger.Error.UnknownClass";
inline constexpr const char* kBusErrorUnknownObject = "org.tovik.Messenger.Error.UnknownObject";
inline constexpr const char* kBusErrorInvalidArgument = "org.tovik.Messenger.Error.InvalidArgument";
inline constexpr const char* kBusErrorLimitReached = "org.tovik.Messenger.Error.LimitReached";
