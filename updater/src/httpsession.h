#pragma once
// HTTP GET over libcurl, reporting failures with the WinINet error numbers the updater's messages and
// decisions are written against (12002 = timed out, 12029 = no connection, a status other than 200 =
// that status number). One session keeps its connection open across requests.
#include <memory>
#include <string>

namespace updater {

// WinINet numbers.
inline constexpr int kErrNotEnoughMemory = 8;
inline constexpr int kErrTimeout = 12002;
inline constexpr int kErrInternalError = 12004;
inline constexpr int kErrInvalidUrl = 12005;
inline constexpr int kErrUnrecognizedScheme = 12006;
inline constexpr int kErrNameNotResolved = 12007;
inline constexpr int kErrOperationCancelled = 12017;
inline constexpr int kErrCannotConnect = 12029;
inline constexpr int kErrConnectionAborted = 12030;
inline constexpr int kErrConnectionReset = 12031;
inline constexpr int kErrInvalidServerResponse = 12152;

struct HttpTimeouts {
    long connectMs = 15000;
    // A transfer that moves no byte for this long (waiting for the answer included) has timed out.
    long stallSeconds = 30;
};

class HttpResponseHandler {
  public:
    virtual ~HttpResponseHandler() = default;
    // The final status line and headers have arrived; false stops the transfer.
    virtual bool OnHeaders(int status, bool hasContentLength) = 0;
    // A piece of the body; false stops the transfer.
    virtual bool OnData(const char* data, std::size_t size) = 0;
};

struct HttpOutcome {
    enum class Stage {
        Done,     // the whole body arrived
        Open,     // the request could not be set up
        Send,     // nothing came back: connect or send failed
        Status,   // the answer had no readable status line
        Stopped,  // the handler stopped the transfer
        Body,     // the transfer broke off after the headers (short body included)
    };
    Stage stage = Stage::Done;
    int error = 0;
};

class HttpSession {
  public:
    HttpSession(std::string host, int port, const char* agent, HttpTimeouts timeouts = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The InternetOpen step; on false, error holds the number.
    bool Open(int& error);
    // The InternetConnect step: checks the address. On false, error holds the number.
    bool Connect(int& error);
    // GET of an absolute path ("/a/b"); bytes outside the URL-safe set are percent-encoded.
    HttpOutcome Get(const std::string& absolutePath, HttpResponseHandler& handler);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole body of a 200 answer. On false, error holds the failing step's number or the HTTP status.
bool DownloadBytes(const std::string& url, std::string& body, int& error, HttpTimeouts timeouts = {});
// As DownloadBytes, the body decoded from CP949 into UTF-8.
bool DownloadText(const std::string& url, std::string& text, int& error, HttpTimeouts timeouts = {});

// Maps a libcurl result code onto a WinINet number.
int WinInetErrorFromCurl(int curlCode);

}  // namespace updater
