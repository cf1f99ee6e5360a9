#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The HTTP client's limit on an answer's size, unless a request sets a lower one.
constexpr qint64 maxAnswerBytes = 64 * 1024 * 1024;

// One GET request, answered into memory.
struct HttpRequest {
    QString url;
    QByteArray accept;
    QByteArray userAgent;
    bool followRedirects = true;
    int connectTimeoutMs = 0;            // 0: no connect time-out of its own
    int maxRedirects = 50;               // redirects go to http and https only
    qint64 maxBytes = maxAnswerBytes;    // a larger answer fails
    int totalTimeoutMs = 0;              // limit on the whole exchange; 0: the transfer time-out
};

struct HttpAnswer {
    QByteArray body;
    QByteArray contentType;
    QString text() const; // the body decoded by the character set the answer declares
};

// The outcome of one request of a batch: the answer, or the failure's message.
struct HttpResult {
    std::optional<HttpAnswer> answer;
    QString error;
};

// The program's HTTP client: HTTP/1.1 over Qt Network, TLS 1.2 or later with
// the certificate chain and host name verified (extra authorities from
// services.ini [network] ca_file), a transfer time-out of [network] timeout_s
// (60 s when empty) on the whole exchange, and a cap on the answer's size.
// Calls wait in a local event loop, so the windows stay responsive.
//
// Failures: an answer with an error status gives its status line
// ("HTTP/1.1 404 Not Found"); a network failure names the host and the
// reason. No message holds the address's path or query (keys travel there).
HttpAnswer httpGet(const HttpRequest &request);

// Runs the requests, at most `parallel` at a time, and returns their results
// in request order; `progress` hears the number finished after each one.
std::vector<HttpResult> httpGetAll(const std::vector<HttpRequest> &requests, int parallel,
                                   const std::function<void(int finished)> &progress = {});
