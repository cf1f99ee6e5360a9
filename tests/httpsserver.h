#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslServer>
#include <functional>

// A local HTTPS server for tests, on 127.0.0.1 with the tests' own authority.
// It records every request and answers by the longest matching path prefix.
class HttpsServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray line; // "GET /path?query HTTP/1.1"
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body; // of a POST
        QByteArray header(const QByteArray &name) const;
        QByteArray target() const { return line.split(' ').value(1); }
    };
    struct Answer {
        Answer(const QByteArray &body = QByteArray(), const QByteArray &contentType = "text/xml; charset=utf-8",
               int status = 200, const QByteArray &reason = "OK", const QByteArray &location = QByteArray(),
               const QByteArray &extraHeaders = QByteArray())
            : body(body), contentType(contentType), status(status), reason(reason), location(location),
              extraHeaders(extraHeaders)
        {
        }
        QByteArray body;
        QByteArray contentType;
        int status; // 0: never answer
        QByteArray reason;
        QByteArray location;        // for redirects
        QByteArray extraHeaders;    // whole header lines, each ending in CR LF
        int trickleMs = 0;          // > 0: the body goes out one byte per interval
        qint64 declaredLength = -1; // Content-Length to announce instead of the body's
        bool chunked = false;       // no size announced: the body goes out in chunks
        bool endless = false; // the body goes out again and again: declaredLength bytes, else until the client hangs up
    };

    explicit HttpsServer(const QHostAddress &address = QHostAddress::LocalHost);
    QString base() const; // "https://ADDRESS:PORT"
    void answer(const QByteArray &pathPrefix, const Answer &answer);
    // Answers the requests of that prefix in turn, the last answer again for any after it.
    void answerInTurn(const QByteArray &pathPrefix, const QList<Answer> &answers);
    // Answers the requests of that prefix as the function says, from what they hold (a POST's body).
    void answerWith(const QByteArray &pathPrefix, const std::function<Answer(const Request &)> &respond);
    // The requests whose target starts with the prefix.
    QList<Request> requestsTo(const QByteArray &pathPrefix) const;
    // Writes services.ini in the program folder: the tests' authority plus the given lines.
    void writeServices(const QString &programDir, const QByteArray &lines) const;

    // The request lines that arrived, in order, each once: Qt may send a
    // request again when a connection closes under it.
    QList<QByteArray> distinctLines() const;

    QList<Request> requests;

private:
    void serve(QSslSocket *socket);

    QSslServer m_server;
    QMap<QByteArray, QList<Answer>> m_answers;
    QMap<QByteArray, std::function<Answer(const Request &)>> m_responders;
};
