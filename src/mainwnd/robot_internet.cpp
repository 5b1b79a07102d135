/*
 * Fetches one http address into a local file and reports the outcome as a code and a text.
 * DownloadToFile completes the address with NormaliseFetchUrl, checks it with SplitHttpUrl, sends
 * the GET and hands the body to WriteBody only when the status is good. Login data, user agent and
 * cancel flag are public fields that the caller sets before the call.
 */
#include "mainwnd/robot_internet.h"

#include "common/string_helpers.h"
#include "platform/file_system.h"
#include "platform/http_download.h"
#include "platform/text_encoding.h"

#include <QByteArray>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kDiskFullCause = 13;   // the file error causes the codes above 100 carry
constexpr int kGenericCause = 1;

// The part between "scheme://" and the path, without a user part and a port; empty when the scheme is
// not http or there is no host.
bool SplitHttpUrl(const std::string& url, std::string& host)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http") return false;
    std::string authority = url.substr(colon + 3);
    // Cut at the path first, so that an "@" or ":" further along the address is not mistaken for a
    // user part or a port.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (!authority.empty() && authority[0] == '[') {
        // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:8080" gives
        // "[::1]", and a missing "]" gives no host.
        const std::size_t close = authority.find(']');
        host = close == std::string::npos ? std::string() : authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return !host.empty() && host.find_first_of(" \t\r\n") == std::string::npos;
}

int WriteBody(const std::string& file, const std::string& body)
{
    std::FILE* out = std::fopen(GbkToUtf8(file).c_str(), "wb");
    if (out == nullptr) return CRobotInternet::kDiskFileError;
    const bool written = std::fwrite(body.data(), 1, body.size(), out) == body.size();
    // Kept before fclose, which may change errno. A full disk often shows only when fclose flushes
    // the buffer, so both results count: ENOSPC gives 113, any other cause 101. The truncated or
    // partly written file stays in place.
    const int writeErrno = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return CRobotInternet::kSuccessful;
    return CRobotInternet::kFileErrorBase + ((!written ? writeErrno : errno) == ENOSPC ? kDiskFullCause : kGenericCause);
}

}  // namespace

std::string NormaliseFetchUrl(const std::string& url)
{
    std::string text(TrimWhiteSpace(url));
    if (text.find(':') == std::string::npos) text = (!text.empty() && text[0] == '/' ? "http:" : "http://") + text;
    return text;
}

std::string GetUrlHostName(const std::string& url)
{
    std::string host;
    // SplitHttpUrl may fill host and still fail, as with a blank inside the name, so its result
    // decides and not the text.
    return SplitHttpUrl(NormaliseFetchUrl(url), host) ? host : std::string();
}

std::string Utf8ToAnsiString(const char* utf8, int length)
{
    if (utf8 == nullptr || length <= 0) return {};
    // The length is an upper bound: the scan stops there, so the buffer needs no closing NUL.
    const std::size_t size = strnlen(utf8, static_cast<std::size_t>(length));
    return Utf8ToGbk(std::string_view(utf8, size));
}

std::string CRobotInternet::Utf8ToAnsi(const std::string& text)
{
    return Utf8ToAnsiString(text.c_str(), static_cast<int>(text.size()));
}

std::string CRobotInternet::Base64Encode(const std::string& data)
{
    return QByteArray(data.data(), static_cast<qsizetype>(data.size())).toBase64().toStdString();
}

std::string CRobotInternet::ErrorText(int code)
{
    static const char* const kTexts[] = {"Successful", "Invalid URL",      "Invalid parameter",
                                         "Connection failed", "Timed out", "Not found",
                                         "Not authorized",   "Disk/file error"};
    // The table is indexed by the code itself and must keep the order of the enum up to
    // kDiskFileError; the codes from 100 on get the numbered text.
    if (code >= 0 && code <= kDiskFileError) return kTexts[code];
    char text[48];
    std::snprintf(text, sizeof text, "CRobotInternet error %d", code);
    return text;
}

bool CRobotInternet::DownloadToFile(const std::string& url, const std::string& file, int* error,
                                    std::string& errorText)
{
    int code = kSuccessful;
    std::vector<std::string> headers{"Accept: */*"};
    // The scheme must be exactly "basic" in lower case; with any other value no proxy login is
    // sent.
    if (proxyAuthScheme == "basic" && !proxyUser.empty())
        headers.push_back("Proxy-authorization: Basic " + Base64Encode(proxyUser + ":" + proxyPassword));
    if (!user.empty()) headers.push_back("Authorization: Basic " + Base64Encode(user + ":" + password));
    const std::string address = NormaliseFetchUrl(url);
    std::string host;
    if (url.empty() || file.empty()) {
        code = kInvalidParameter;
    } else if (!SplitHttpUrl(address, host)) {
        code = kInvalidUrl;
    } else {
        ++sessionCounter;
        const HttpGetResult fetched = HttpGet(address, headers, userAgent, kHttpBodyLimit, cancel);
        // A reply without a status counts as 200, so its body is written.
        const long status = fetched.status == 0 ? 200 : fetched.status;
        if (!fetched.reached)
            code = kConnectionFailed;
        else if (status == 403 || status == 407)
            code = kNotAuthorized;
        else if (status == 404)
            code = kNotFound;
        else if (status >= 400 || fetched.tooLarge)
            code = kConnectionFailed;
        else
            code = WriteBody(file, fetched.body);
    }
    if (error != nullptr) *error = code;
    errorText = ErrorText(code);
    return code == kSuccessful;
}
