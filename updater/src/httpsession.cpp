/*
 * Wraps one libcurl easy handle as a plain-HTTP session that reports WinINet-style error numbers,
 * plus helpers that fetch a whole URL. A session is used as Open (global init and handle
 * creation), then Connect (host and port check), then any number of Get calls, each of which
 * resets the handle. Get feeds header lines and body pieces through a Transfer to the caller's
 * HttpResponseHandler. A false from the handler aborts curl, and Get turns curl's result and how
 * far the transfer got into an HttpOutcome stage. DownloadBytes and DownloadText build one-shot
 * fetches on top of this.
 */
#include "httpsession.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/cp949.h"
#include "urlsplit.h"

namespace updater {
namespace {

// curl_global_init is not thread-safe, so call_once runs it once however many sessions are opened.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only the text is lowercased, so the prefix must be given in lowercase, as both callers do.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Percent-encodes every byte outside the unreserved set and "/", with uppercase hex digits, so "a
// b.txt" becomes "a%20b.txt".
std::string EncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Per-request state seen by the curl callbacks.
struct Transfer {
    HttpResponseHandler* handler = nullptr;
    int status = 0;
    bool hasContentLength = false;
    bool headersDone = false;
    bool stopped = false;
};

// curl calls this once per header line, the closing blank line included. A status line resets the
// status and the length flag, so only the last response's headers count. The status is the digits
// after the first space: "HTTP/1.1 404 Not Found" gives 404.
std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (StartsWithIgnoringCase(line, "http/")) {
        t->status = 0;
        t->hasContentLength = false;
        if (auto sp = line.find(' '); sp != std::string_view::npos) {
            for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                t->status = t->status * 10 + (line[i] - '0');
        }
    } else if (StartsWithIgnoringCase(line, "content-length:")) {
        t->hasContentLength = true;
    } else if (line == "\r\n" || line == "\n") {
        // A 1xx block ends with its own blank line; returning here keeps OnHeaders for the final
        // answer.
        if (t->status >= 100 && t->status < 200) return n;  // an interim answer; the real one follows
        t->headersDone = true;
        if (!t->handler->OnHeaders(t->status, t->hasContentLength)) {
            t->stopped = true;
            // Returning less than n makes curl abort with a write error; stopped lets Get tell
            // this apart from a network failure.
            return 0;
        }
    }
    return n;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (n == 0) return 0;
    if (!t->handler->OnData(data, n)) {
        t->stopped = true;
        return 0;
    }
    return n;
}

}  // namespace

// curl result → WinINet number:
//   CURLE_OPERATION_TIMEDOUT                  → 12002 ERROR_INTERNET_TIMEOUT
//   CURLE_COULDNT_CONNECT                     → 12029 ERROR_INTERNET_CANNOT_CONNECT
//   CURLE_COULDNT_RESOLVE_HOST / _PROXY       → 12007 ERROR_INTERNET_NAME_NOT_RESOLVED
//   CURLE_URL_MALFORMAT                       → 12005 ERROR_INTERNET_INVALID_URL
//   CURLE_UNSUPPORTED_PROTOCOL                → 12006 ERROR_INTERNET_UNRECOGNIZED_SCHEME
//   CURLE_RECV_ERROR, CURLE_PARTIAL_FILE      → 12030 ERROR_INTERNET_CONNECTION_ABORTED
//   CURLE_SEND_ERROR                          → 12031 ERROR_INTERNET_CONNECTION_RESET
//   CURLE_GOT_NOTHING, CURLE_WEIRD_SERVER_REPLY → 12152 ERROR_HTTP_INVALID_SERVER_RESPONSE
//   CURLE_ABORTED_BY_CALLBACK                 → 12017 ERROR_INTERNET_OPERATION_CANCELLED
//   CURLE_OUT_OF_MEMORY                       → 8     ERROR_NOT_ENOUGH_MEMORY
//   anything else                             → 12004 ERROR_INTERNET_INTERNAL_ERROR
int WinInetErrorFromCurl(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OK:
            return 0;
        case CURLE_OPERATION_TIMEDOUT:
            return kErrTimeout;
        case CURLE_COULDNT_CONNECT:
            return kErrCannotConnect;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kErrNameNotResolved;
        case CURLE_URL_MALFORMAT:
            return kErrInvalidUrl;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kErrUnrecognizedScheme;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return kErrConnectionAborted;
        case CURLE_SEND_ERROR:
            return kErrConnectionReset;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return kErrInvalidServerResponse;
        case CURLE_ABORTED_BY_CALLBACK:
            return kErrOperationCancelled;
        case CURLE_OUT_OF_MEMORY:
            return kErrNotEnoughMemory;
        default:
            return kErrInternalError;
    }
}

// curl stays null until Open succeeds, and the destructor cleans it up only then. The agent
// pointer is stored as given, so the text must outlive the session.
struct HttpSession::Impl {
    std::string host;
    int port;
    const char* agent;
    HttpTimeouts timeouts;
    CURL* curl = nullptr;
};

HttpSession::HttpSession(std::string host, int port, const char* agent, HttpTimeouts timeouts)
    : impl_(new Impl{std::move(host), port, agent, timeouts}) {}

HttpSession::~HttpSession() {
    if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

bool HttpSession::Open(int& error) {
    GlobalInit();
    impl_->curl = curl_easy_init();
    if (!impl_->curl) {
        error = kErrNotEnoughMemory;
        return false;
    }
    return true;
}

bool HttpSession::Connect(int& error) {
    // Only validates, without network traffic. A "/", "?", "#", "@" or space in the host would
    // change the URL's meaning, so such a host is refused; the port must be in 1..65535.
    if (impl_->host.empty() || impl_->port <= 0 || impl_->port > 65535 ||
        impl_->host.find_first_of("/?#@ ") != std::string::npos) {
        error = kErrInvalidUrl;
        return false;
    }
    return true;
}

HttpOutcome HttpSession::Get(const std::string& absolutePath, HttpResponseHandler& handler) {
    CURL* c = impl_->curl;
    if (!c) return {HttpOutcome::Stage::Open, kErrInternalError};
    const bool ipv6 = impl_->host.find(':') != std::string::npos;
    std::string url = "http://" + (ipv6 ? "[" + impl_->host + "]" : impl_->host) + ":" +
                      std::to_string(impl_->port) + EncodePath(absolutePath);
    Transfer t;
    t.handler = &handler;
    // The reset clears options left by the previous Get, including data pointers to that call's
    // Transfer.
    curl_easy_reset(c);
    bool ok = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
    curl_easy_setopt(c, CURLOPT_USERAGENT, impl_->agent);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // a direct connection, whatever the environment says
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, impl_->timeouts.connectMs);
    // With a limit of 1 byte per second for stallSeconds, a transfer that stalls that long ends
    // with CURLE_OPERATION_TIMEDOUT, which maps to the timeout number.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, impl_->timeouts.stallSeconds);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 100L * 1024L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Of all the options set above, only the URL's result is checked.
    if (!ok) return {HttpOutcome::Stage::Open, kErrInvalidUrl};

    CURLcode rc = curl_easy_perform(c);
    // A handler refusal is checked before curl's code, because that code would only say the
    // transfer was aborted; the reason stays in the handler.
    if (t.stopped) return {HttpOutcome::Stage::Stopped, 0};
    if (rc == CURLE_OK) {
        // An answer with headers but no terminating blank line cannot reach here; be safe anyway.
        if (!t.headersDone) return {HttpOutcome::Stage::Status, kErrInvalidServerResponse};
        return {HttpOutcome::Stage::Done, 0};
    }
    // The stage follows how far the transfer got: after the headers it is Body, a bad or empty
    // reply is Status, and anything earlier, such as a failure to resolve or connect, is reported
    // as Send.
    int error = WinInetErrorFromCurl(rc);
    if (t.headersDone) return {HttpOutcome::Stage::Body, error};
    if (rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_GOT_NOTHING) return {HttpOutcome::Stage::Status, error};
    return {HttpOutcome::Stage::Send, error};
}

namespace {

class CollectingHandler final : public HttpResponseHandler {
  public:
    explicit CollectingHandler(std::string& body) : body_(body) {}
    // Any status other than 200 stops the transfer; the status is kept so that DownloadBytes can
    // return it as the error, for example 404.
    bool OnHeaders(int status, bool) override {
        status_ = status;
        return status == 200;
    }
    bool OnData(const char* data, std::size_t size) override {
        body_.append(data, size);
        return true;
    }
    int status() const { return status_; }

  private:
    std::string& body_;
    int status_ = 0;
};

}  // namespace

bool DownloadBytes(const std::string& url, std::string& body, int& error, HttpTimeouts timeouts) {
    body.clear();
    UrlParts parts = SplitUrl(url);
    // A new session is made for each download; the path from SplitUrl gets a leading "/" to form
    // the request path.
    HttpSession session(parts.host, parts.port, "ProxyD", timeouts);
    if (!session.Open(error) || !session.Connect(error)) return false;
    CollectingHandler handler(body);
    HttpOutcome outcome = session.Get("/" + parts.path, handler);
    if (outcome.stage == HttpOutcome::Stage::Done) return true;
    // The body is cleared so that a failed call never leaves partial data behind.
    body.clear();
    // When the handler stopped the transfer, the error is the HTTP status, not a WinINet number.
    error = outcome.stage == HttpOutcome::Stage::Stopped ? handler.status() : outcome.error;
    return false;
}

bool DownloadText(const std::string& url, std::string& text, int& error, HttpTimeouts timeouts) {
    std::string bytes;
    text.clear();
    if (!DownloadBytes(url, bytes, error, timeouts)) return false;
    // Decoded as a whole: a double-byte character may straddle two reads.
    text = platform::Cp949ToUtf8(bytes);
    return true;
}

}  // namespace updater
