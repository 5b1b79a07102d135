#pragma once
// What a module site needs of the program, given to every site by the plug-in list. Each call has a
// quiet default, which is what a program without a network (and the tests) gets.
#include "plugin_api/tk_plugin.h"

#include <map>
#include <memory>
#include <string>

class CByteBuffer;
class CTKModuleSite;

// The outcomes of a send, as OnSendDataResult gives them.
enum PluginSendCode : long {
    kPluginSendDone = 0,
    kPluginSendWriteFailed = -1,
    kPluginSendNoConnection = -2,
    kPluginSendError = -3,
    kPluginSendPeerLacksPlugin = -4,
};

// Carries one set's byte image to the same plug-in on one address, on a thread of its own, and
// reports the outcome on the user-interface thread with the site's FireOnSendDataResult. The
// plug-in data channel implements it.
class PluginSendJobs {
public:
    virtual ~PluginSendJobs() = default;
    // site is not held: the program keeps every site until shut-down.
    virtual void StartSendJob(CTKModuleSite& site, const std::string& dottedAddress, const std::string& key,
                              std::unique_ptr<CByteBuffer> image) = 0;
};

class ModuleSiteHost {
public:
    virtual ~ModuleSiteHost() = default;
    // This host's IPv4 address as dotted text; empty without a network manager.
    virtual std::string OwnAddress() const { return {}; }
    // The version text of every known buddy, by dotted address.
    virtual std::map<std::string, std::string> BuddyVersions() const { return {}; }
    // The root object that GetRoot hands out; null while there is none.
    virtual IDispatch* Root() const { return nullptr; }
    // Null while the program cannot send (each send then ends at once with "no connection").
    virtual PluginSendJobs* SendJobs() const { return nullptr; }
};
