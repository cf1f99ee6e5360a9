#include "httpsserver.h"

#include "testfiles.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <memory>

namespace {

QByteArray fixture(const char *name)
{
    return readBytes(QStringLiteral(TEST_DATA_DIR "/") + QString::fromLatin1(name));
}

} // namespace

// The first match wins, whatever its letter case. An empty result means that the header is missing
// or has no value.
QByteArray HttpsServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

HttpsServer::HttpsServer(const QHostAddress &address)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(fixture("server.pem"), QSsl::Pem));
    tls.setPrivateKey(QSslKey(fixture("server.key"), QSsl::Rsa, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Takes all waiting connections, since several may have queued up by the time the signal
        // is handled.
        while (m_server.hasPendingConnections()) {
            if (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                serve(socket);
        }
    });
    // Port 0 lets the system pick a free port, which base() then reports.
    if (!m_server.listen(address, 0))
        qFatal("test server cannot listen");
}

QString HttpsServer::base() const
{
    return QStringLiteral("https://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
}

// Keeps the order of first arrival, so a repeated request does not move its line.
QList<QByteArray> HttpsServer::distinctLines() const
{
    QList<QByteArray> lines;
    for (const Request &request : requests) {
        if (!lines.contains(request.line))
            lines << request.line;
    }
    return lines;
}

void HttpsServer::answer(const QByteArray &pathPrefix, const Answer &answer)
{
    m_answers.insert(pathPrefix, {answer});
}

void HttpsServer::answerInTurn(const QByteArray &pathPrefix, const QList<Answer> &answers)
{
    m_answers.insert(pathPrefix, answers);
}

void HttpsServer::answerWith(const QByteArray &pathPrefix, const std::function<Answer(const Request &)> &respond)
{
    m_responders.insert(pathPrefix, respond);
}

QList<HttpsServer::Request> HttpsServer::requestsTo(const QByteArray &pathPrefix) const
{
    QList<Request> found;
    for (const Request &request : requests) {
        if (request.target().startsWith(pathPrefix))
            found << request;
    }
    return found;
}

// Replaces the whole services.ini. The given lines should open with a section of their own, or
// they would fall under [network].
void HttpsServer::writeServices(const QString &programDir, const QByteArray &lines) const
{
    writeBytes(programDir + QStringLiteral("/services.ini"),
               "[network]\r\nca_file=" + QByteArray(TEST_DATA_DIR) + "/ca.pem\r\n" + lines);
}

void HttpsServer::serve(QSslSocket *socket)
{
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        Request request;
        request.line = lines.first().trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        const qsizetype bodySize = request.header("Content-Length").toLongLong();
        if (buffer->size() < end + 4 + bodySize)
            return; // the body is still on its way
        request.body = buffer->mid(end + 4, bodySize);
        buffer->remove(0, end + 4 + bodySize);
        requests << request;

        const QByteArray target = request.target();
        Answer reply("not found", "text/plain", 404, "Not Found");
        qsizetype longest = -1;
        QList<Answer> *turn = nullptr;
        for (auto it = m_answers.begin(); it != m_answers.end(); ++it) {
            if (target.startsWith(it.key()) && it.key().size() > longest) {
                turn = &it.value();
                longest = it.key().size();
            }
        }
        if (turn) {
            reply = turn->first();
            if (turn->size() > 1)
                turn->removeFirst();
        }
        for (auto it = m_responders.cbegin(); it != m_responders.cend(); ++it) {
            if (target.startsWith(it.key()) && it.key().size() > longest) {
                reply = it.value()(request);
                longest = it.key().size();
            }
        }
        if (reply.status == 0)
            return; // the connection stays open, unanswered
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        response += "Content-Type: " + reply.contentType + "\r\n";
        if (!reply.location.isEmpty())
            response += "Location: " + reply.location + "\r\n";
        response += reply.extraHeaders;
        const qint64 length = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
        if (reply.chunked)
            response += "Transfer-Encoding: chunked\r\n";
        else
            response += "Content-Length: " + QByteArray::number(length) + "\r\n";
        response += "Connection: close\r\n\r\n";
        // A piece of the body as it goes out: a chunk of its own when chunked.
        const auto piece = [chunked = reply.chunked](const QByteArray &bytes) {
            return chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n" : bytes;
        };
        const QByteArray ending = reply.chunked ? QByteArray("0\r\n\r\n") : QByteArray();
        if (reply.endless) {
            // Kept a little ahead of the client, so neither side holds much of it.
            socket->write(response);
            // With a length announced, exactly that much goes out.
            auto left = std::make_shared<qint64>(reply.chunked ? -1 : length);
            const auto more = [socket, body = piece(reply.body), left] {
                while (*left != 0 && socket->state() == QAbstractSocket::ConnectedState
                       && socket->bytesToWrite() + socket->encryptedBytesToWrite() < (1 << 20)) {
                    const QByteArray out = *left < 0 ? body : body.left(*left);
                    socket->write(out);
                    if (*left > 0)
                        *left -= out.size();
                }
                if (*left == 0)
                    socket->disconnectFromHost();
            };
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
            more();
            return;
        }
        if (reply.trickleMs > 0) {
            socket->write(response);
            auto *timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [socket, body = reply.body, sent, piece, ending] {
                if (*sent < body.size()) {
                    socket->write(piece(body.mid((*sent)++, 1)));
                } else {
                    socket->write(ending);
                    socket->disconnectFromHost();
                }
            });
            timer->start(reply.trickleMs);
            return;
        }
        socket->write(response + (reply.body.isEmpty() ? QByteArray() : piece(reply.body)) + ending);
        socket->disconnectFromHost();
    });
}
