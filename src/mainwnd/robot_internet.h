#pragma once
// The small HTTP client that fetches the notice and upgrade pages into local files: one GET per call,
// optional Basic and proxy Basic authorisation, every outcome a numeric code with a fixed English text.
#include <atomic>
#include <string>

class CRobotInternet {
public:
    // Result codes of DownloadToFile; 100 + cause for a failure while writing the file.
    enum Code {
        kSuccessful = 0,
        kInvalidUrl = 1,
        kInvalidParameter = 2,
        kConnectionFailed = 3,
        kTimedOut = 4,
        kNotFound = 5,
        kNotAuthorized = 6,
        kDiskFileError = 7,
        kFileErrorBase = 100
    };

    CRobotInternet() = default;
    virtual ~CRobotInternet() = default;

    // Fetches url and writes the body to file (created or truncated); TRUE exactly when error is 0.
    bool DownloadToFile(const std::string& url, const std::string& file, int* error, std::string& errorText);

    static std::string Base64Encode(const std::string& data);
    static std::string ErrorText(int code);
    static std::string Utf8ToAnsi(const std::string& text);

    int sessionCounter = 0;
    std::string proxyAuthScheme, proxyUser, proxyPassword;
    std::string user, password;
    std::string userAgent = "Mozilla";
    std::string serverName;
    // Set from another thread, ends a download under way (as a failed connection).
    const std::atomic<bool>* cancel = nullptr;
};

// The URL as the client fetches it: trimmed; without any ":" it gets "http:" (when it starts with "/")
// or "http://" in front.
std::string NormaliseFetchUrl(const std::string& url);

// The host part of an http address ("host" of "http://user@host:80/path"); empty when it is not one.
std::string GetUrlHostName(const std::string& url);

// UTF-8 text, up to its first NUL, in the program's multibyte code page.
std::string Utf8ToAnsiString(const char* utf8, int length);
