/*
 * Runs one blocking GET on a libcurl easy handle. While curl_easy_perform runs, libcurl hands body
 * pieces to Collect and polls CheckCancel, and either can end the transfer early. The result is
 * then settled from the transfer code, the status and the tooLarge mark.
 */
#include "platform/http_download.h"

#include <curl/curl.h>

#include <mutex>

namespace {

struct Sink {
    HttpGetResult* result;
    std::size_t limit;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // A body of exactly limit bytes still passes: with a limit of 10 and 8 bytes held, a piece of
    // 2 is kept and a piece of 3 is refused whole.
    if (sink->result->body.size() + bytes > sink->limit) {
        sink->result->tooLarge = true;
        return 0;  // ends the transfer
    }
    sink->result->body.append(data, bytes);
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // A nonzero return makes libcurl abort, so a cancelled fetch ends with reached false.
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpGetResult HttpGet(const std::string& url, const std::vector<std::string>& headers, const std::string& userAgent,
                      std::size_t bodyLimit, const std::atomic<bool>* cancel)
{
    InitialiseCurlOnce();
    HttpGetResult result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return result;
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    Sink sink{&result, bodyLimit};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute ends the fetch instead of holding the thread.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
    // Progress reporting is off by default, and CheckCancel would not be called without this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // Refusing a piece makes curl_easy_perform return an error, yet a server did answer; the
    // status read tells this case from a failed connection.
    result.reached = code == CURLE_OK || (result.tooLarge && result.status != 0);
    if (result.tooLarge) result.body.clear();
    // libcurl does not copy the header list, so it has to live until the transfer is over.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}
