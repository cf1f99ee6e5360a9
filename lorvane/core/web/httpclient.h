#pragma once

#include "job.h"
#include "settings/services.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The HTTP client's limit on an answer's size, unless a request sets a lower one.
constexpr qint64 maxAnswerBytes = 64 * 1024 * 1024;

// The request headers the program sends: a browser's, and the User-Agent
// of the HTTP library the search requests were first made with.
inline const QByteArray browserAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline const QByteArray browserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.0.0 Safari/537.36";
inline const QByteArray libraryUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// One request, answered into memory: a GET, or a POST when it has a body.
struct HttpRequest {
    QString url;
    QByteArray accept = browserAccept;
    QByteArray userAgent = browserUserAgent;
    bool followRedirects = true;
    int connectTimeoutMs = 0;                              // 0: no connect time-out of its own
    int maxRedirects = 50;                                 // redirects go to http and https only
    qint64 maxBytes = maxAnswerBytes;                      // a larger answer fails
    int totalTimeoutMs = 0;                                // limit on the whole exchange; 0: the transfer time-out
    QByteArray body = {};                                  // a POST's body; none: a GET
    QByteArray contentType = {};                           // the body's type
    QList<std::pair<QByteArray, QByteArray>> headers = {}; // more headers (Authorization never shows in a message)
    // It carries a key (in its address or its headers): it follows no
    // redirect to another server, which would get the key.
    bool carriesKey = false;
    // A larger answer is kept up to maxBytes and marked cut, instead of failing.
    bool keepFirstBytes = false;
};

struct HttpAnswer {
    QByteArray body;
    QByteArray contentType;
    QString statusLine;   // "HTTP/1.1 200 OK"
    bool cut = {};        // kept up to the request's bound (see HttpRequest::keepFirstBytes)
    QString text() const; // the body decoded by the character set the answer declares
};

// The outcome of one request of a batch: the answer, or the failure's message.
struct HttpResult {
    std::optional<HttpAnswer> answer;
    QString error;
    int status = 0;             // the HTTP status of an answer that failed by its status; 0 otherwise
    QByteArray retryAfter = {}; // its Retry-After header, when it gave one
    QByteArray body = {};       // its body (a service's error text)
};

// A failure's message naming the address's host ("host: message") when it does not already.
QString messageNamingHost(const QString &address, const QString &message);

// Runs a request; its failure names the address's host when the message does not already.
template <typename Request>
auto namingHost(const QString &address, Request request)
{
    try {
        return request();
    } catch (const Error &error) {
        const QString message = messageNamingHost(address, error.message());
        if (message == error.message())
            throw;
        throw Error(message);
    }
}

// Closes the connections kept open for later requests. They close by
// themselves after two idle minutes; a long run of requests closes them
// between its rounds, so they do not pile up until then.
void closeIdleConnections();

struct HttpTransfer;

// The program's HTTP client: HTTP/1.1 over Qt Network, TLS 1.2 or later with
// the certificate chain and host name verified (and the network settings'
// extra authorities), the network settings' time-out on the whole exchange,
// and a cap on the answer's size.
//
// Failures: an answer with an error status gives its status line
// ("HTTP/1.1 404 Not Found"); a network failure names the host and the
// reason. No message holds the address's path or query (keys travel there).
//
// Requests run at most `parallel` at a time, as a job: progress() after each
// one ends; finished() when all have, their results in request order (a
// request that fails gives its message); stop() ends those in flight at
// once, and what had not begun never does (their message: stoppedMessage).
class HttpBatch : public Job {
    Q_OBJECT
public:
    HttpBatch(const std::vector<HttpRequest> &requests, const NetworkSettings &network, int parallel,
              QObject *parent = nullptr);
    ~HttpBatch() override;

    std::vector<HttpResult> results() const;

protected:
    void begin() override;
    void cancel() override;

private:
    void startMore();
    void ended(HttpTransfer &t);

    std::vector<std::unique_ptr<HttpTransfer>> m_transfers;
    NetworkSettings m_network;
    int m_parallel;
    size_t m_next = 0;
    int m_running = 0;
    int m_finished = 0;
    bool m_cancelling = false;
};
