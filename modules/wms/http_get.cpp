/*
 * Fetches a web address with libcurl under one deadline and one size limit. HttpGet borrows a
 * handle from a process-wide pool through Lease and runs one transfer for each hop. During a
 * transfer, onHeader and onBody fill the caller's HttpResult through the Transfer they are handed.
 * HttpGet then either returns the answer or checks the redirect's target and goes round again, and
 * describe words a libcurl failure for the user.
 */
#include "modules/wms/http_get.h"

#include "platform/ascii_case.h"

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 5;

// Header names and schemes: ASCII letters, whatever the locale.
std::string lower(const std::string &s) { return AsciiFolded(s); }

// Only s is folded, so prefix has to be given in lower case.
bool startsWith(const std::string &s, const char *prefix) { return lower(s).rfind(prefix, 0) == 0; }

// Handles are kept between fetches, so a picture asked of the same server
// again goes over the connection that is already open.
class HandlePool {
public:
    // libcurl's global setup runs here, before take can create the first handle.
    HandlePool() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~HandlePool()
    {
        for (CURL *handle : idle_)
            curl_easy_cleanup(handle);
    }
    CURL *take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                // The handle given back last goes out first, as its connection is the likeliest to
                // be still open.
                CURL *handle = idle_.back();
                idle_.pop_back();
                return handle;
            }
        }
        // Creating a handle needs no lock, since the mutex guards only idle_. The result may be
        // null, which the caller has to check.
        return curl_easy_init();
    }
    // The handle comes back with its last options still set, so whoever takes it next has to reset
    // it.
    void give(CURL *handle)
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(handle);
    }

private:
    std::mutex mutex_;
    std::vector<CURL *> idle_;
};

HandlePool &pool()
{
    static HandlePool instance;
    return instance;
}

// Gives the handle back on every way out of the scope. A Lease must not be copied, or the same
// handle would enter the pool twice and could serve two fetches at once.
struct Lease {
    CURL *handle = pool().take();
    ~Lease()
    {
        if (handle)
            pool().give(handle);
    }
};

struct Transfer {
    HttpResult *result;
    size_t maxBytes;
    // Tells a stop at the size limit from other write errors, as libcurl reports both with the
    // same code.
    bool tooLarge = false;
};

// Sees the body after libcurl has decoded it, so the limit holds for the unpacked size. With
// maxBytes 100 and 90 bytes kept, a piece of 20 is refused whole. Returning less than n makes
// libcurl fail with CURLE_WRITE_ERROR.
size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (t->result->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer
    }
    t->result->body.append(data, n);
    return n;
}

// Keeps the reason phrase of each status line ("HTTP/1.1 404 Not Found").
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    std::string line(data, n);
    // One transfer can bring several status lines, such as an interim 100 before the final answer;
    // each overwrites the reason, so the last one stands.
    if (line.rfind("HTTP/", 0) == 0) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13. A
        // line without a second space, such as "HTTP/2 200", gives an empty reason.
        const size_t code = line.find(' ');
        const size_t reason = code == std::string::npos ? code : line.find(' ', code + 1);
        t->result->reason = reason == std::string::npos ? std::string() : line.substr(reason + 1);
    } else if (lower(line.substr(0, 15)) == "content-length:") {
        // Room for the whole body at once, within the limit.
        const unsigned long long length = std::strtoull(line.c_str() + 15, nullptr, 10);
        // The header is only a hint for the allocation: a value that is no number reads as 0 and
        // reserves nothing, and onBody still counts what really arrives.
        if (length > 0 && length <= t->maxBytes)
            t->result->body.reserve(size_t(length));
    }
    return n;
}

// Gives an empty string when the address cannot be parsed. The part libcurl hands out belongs to
// the caller and needs curl_free.
std::string hostOf(const std::string &url)
{
    std::string host;
    CURLU *parsed = curl_url();
    char *part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return host;
}

// Has to run before the handle is reset or given back, because the system's error number is read
// from it.
std::string describe(CURLcode code, CURL *handle, const std::string &url, const Transfer &t)
{
    const std::string host = "\"" + hostOf(url) + "\"";
    switch (code) {
    case CURLE_URL_MALFORMAT:
        return "the address \"" + url + "\" is not a valid address";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server " + host + " is not known";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "the proxy server is not known";
    case CURLE_COULDNT_CONNECT: {
        long os = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os);
        return os == ECONNREFUSED ? "the server " + host + " refused the connection"
                                  : "the server " + host + " cannot be reached";
    }
    case CURLE_OPERATION_TIMEDOUT:
        return "the server did not answer in time";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "the certificate of " + host + " is not trusted";
    case CURLE_SSL_CONNECT_ERROR:
        return "no secure connection could be made with " + host;
    // libcurl gives this code when it enforces CURLOPT_MAXFILESIZE_LARGE itself; a stop made by
    // onBody arrives as CURLE_WRITE_ERROR below.
    case CURLE_FILESIZE_EXCEEDED:
        return "the answer is larger than " + std::to_string(t.maxBytes) + " bytes";
    case CURLE_WRITE_ERROR:
        if (t.tooLarge)
            return "the answer is larger than " + std::to_string(t.maxBytes) + " bytes";
        break;
    case CURLE_PARTIAL_FILE:
        return "the answer was cut short";
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // an answer without a status line
        return "the server's answer is not an HTTP answer";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "the connection to " + host + " broke off";
    default:
        break;
    }
    return curl_easy_strerror(code);
}

} // namespace

bool HttpGet(const std::string &url, int timeoutMs, size_t maxBytes, HttpResult *result, std::string *error)
{
    *result = HttpResult{};
    if (!startsWith(url, "http://") && !startsWith(url, "https://")) {
        *error = "the address does not begin with http:// or https://";
        return false;
    }
    Lease lease;
    if (!lease.handle) {
        *error = "no connection can be set up";
        return false;
    }
    CURL *handle = lease.handle;
    // One deadline covers all hops: with 30000 ms, a first hop that takes 12000 leaves 18000 for
    // the second.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const char *caFile = std::getenv("MAP_CA_FILE");
    // Holds the result's address, which stays valid when the loop assigns a new HttpResult to it.
    Transfer transfer{result, maxBytes};
    std::string address = url;
    // Redirects are followed here, not by libcurl, so that each hop's scheme
    // is checked: a secure request never goes on in the clear.
    for (int hop = 0;; ++hop) {
        const long leftMs =
            long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // A timeout of 0 means no limit to libcurl, so a used-up deadline has to end here and not
        // reach the options below.
        if (leftMs <= 0) {
            *error = "the server did not answer in time";
            return false;
        }
        *result = HttpResult{};
        transfer.tooLarge = false;
        // It also drops every option, those of an earlier fetch included, which is why all of them
        // are set again on each hop.
        curl_easy_reset(handle); // keeps the open connections
        curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which would not suit a program with
        // several threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl decodes
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, leftMs);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, leftMs);
        // Lets libcurl refuse an answer by its declared length; onBody catches those that declare
        // none or grow when decoded.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to name the host that was asked for.
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (caFile && *caFile)
            curl_easy_setopt(handle, CURLOPT_CAINFO, caFile);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        const CURLcode code = curl_easy_perform(handle);
        if (code != CURLE_OK) {
            *result = HttpResult{};
            *error = describe(code, handle, address, transfer);
            return false;
        }
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        result->status = int(status);
        char *type = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            result->contentType = lower(type);
        char *next = nullptr;
        // libcurl gives the target as an absolute address. A redirect status without a Location
        // header leaves next null and is returned to the caller as an ordinary answer.
        const bool redirect =
            (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
            curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next;
        if (!redirect)
            return true;
        // Hop 0 is the first address, so five redirects are followed and a sixth is refused.
        if (hop == kMaxRedirects) {
            *result = HttpResult{};
            *error = "the server redirected more than " + std::to_string(kMaxRedirects) + " times";
            return false;
        }
        // Copied because the string belongs to the handle, which the next hop reuses.
        const std::string target = next;
        if (!startsWith(target, "http://") && !startsWith(target, "https://")) {
            *result = HttpResult{};
            *error = "the server redirected to \"" + target + "\", which is not an http or https address";
            return false;
        }
        // Compared with the current hop, not the first address, so a chain from http to https and
        // back to http is refused too.
        if (startsWith(address, "https://") && !startsWith(target, "https://")) {
            *result = HttpResult{};
            *error = "the secure address redirected to an insecure one (\"" + target + "\")";
            return false;
        }
        address = target;
    }
}
