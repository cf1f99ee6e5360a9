#pragma once

#include <QByteArray>
#include <QString>

// One GET request, answered into memory.
struct HttpRequest {
    QString url;
    QByteArray accept;
    QByteArray userAgent;
    bool followRedirects = true;
    int connectTimeoutMs = 0; // 0: no connect time-out of its own
};

struct HttpAnswer {
    QByteArray body;
    QByteArray contentType;
    QString text() const; // the body decoded by the character set the answer declares
};

// The program's HTTP client: HTTP/1.1 over Qt Network, TLS 1.2 or later with
// the certificate chain and host name verified (extra authorities from
// services.ini [network] ca_file), a transfer time-out of [network] timeout_s
// (60 s when empty) and a 64 MiB cap on the answer. The call waits in a local
// event loop, so the windows stay responsive.
//
// Fails with an Error: an answer with an error status gives its status line
// ("HTTP/1.1 404 Not Found"); a network failure names the host and the
// reason. No message holds the address's path or query (keys travel there).
HttpAnswer httpGet(const HttpRequest &request);

// The HTTP client's limit on an answer's size.
constexpr qint64 maxAnswerBytes = 64 * 1024 * 1024;
