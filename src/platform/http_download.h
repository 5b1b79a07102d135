#pragma once
// One HTTP GET into memory, over libcurl: the system's proxy settings (the proxy environment
// variables), redirects within http, a connect timeout and a stall limit, and a bound on the body so
// that a server cannot fill the disk or the memory.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

struct HttpGetResult {
    bool reached = false;  // a response arrived (whatever its status)
    long status = 0;       // the HTTP status; 0 when none was read
    bool tooLarge = false; // the body passed the bound and was dropped
    std::string body;
};

constexpr std::size_t kHttpBodyLimit = 4 * 1024 * 1024;

// headers are whole header lines without the line end ("Accept: */*"). cancel, when set from another
// thread, ends the transfer within a second.
HttpGetResult HttpGet(const std::string& url, const std::vector<std::string>& headers, const std::string& userAgent,
                      std::size_t bodyLimit = kHttpBodyLimit, const std::atomic<bool>* cancel = nullptr);
