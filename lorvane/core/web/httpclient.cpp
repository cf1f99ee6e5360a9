#include "web/httpclient.h"

#include "error.h"
#include "job.h"
#include "stopping.h"
#include "text/textfile.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

// One manager for the program. It is deleted first thing when the application
// object goes, while Qt can still end its network thread cleanly; deleted later,
// as a child of the application, it leaves that thread's connections behind.
QNetworkAccessManager &manager()
{
    // The QPointer turns null when the manager is deleted, so the test below never meets a
    // dangling pointer.
    static QPointer<QNetworkAccessManager> instance;
    if (!instance) {
        instance = new QNetworkAccessManager;
        qAddPostRoutine([] { delete instance; });
    }
    return *instance;
}

QSslConfiguration tlsConfiguration(const NetworkSettings &network)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!network.caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromData(readFileBytes(network.caFile), QSsl::Pem);
        if (authorities.isEmpty())
            throw Error(
                QStringLiteral("В файле %1 нет сертификатов (services.ini [network] ca_file)").arg(network.caFile));
        // The file's certificates are added to the default authorities and do not replace them.
        tls.addCaCertificates(authorities);
    }
    return tls;
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || scheme == u"http";
}

QUrl checkedUrl(const QString &address)
{
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        // Taken as a browser takes it: spaces and the characters that strict
        // parsing refuses ("|", "{", "^", ...) percent-encoded.
        const QUrl tolerant(address, QUrl::TolerantMode);
        url = QUrl(QString::fromLatin1(tolerant.toEncoded()), QUrl::StrictMode);
        if (!tolerant.isValid() || !url.isValid()) {
            // Qt's reason goes on to quote the address, which may hold a key.
            const QString reason = tolerant.errorString().section(QStringLiteral("; source was"), 0, 0);
            throw Error(QStringLiteral("Неверный адрес запроса: ") + reason);
        }
    }
    // Strict parsing also accepts relative addresses and other schemes, so host and scheme are
    // tested apart.
    if (url.host().isEmpty() || !isWebScheme(url))
        throw Error(QStringLiteral("Неверный адрес запроса: нужен адрес http(s) с именем сервера"));
    return url;
}

// Qt's error texts may quote the whole address; only the host may show.
QString withoutAddress(QString reason, const QUrl &url)
{
    // The reason may hold the address decoded, percent-encoded or in display form, so each
    // spelling is replaced.
    for (const QString &form : {url.toString(), QString::fromLatin1(url.toEncoded()), url.toDisplayString()})
        reason.replace(form, url.host());
    return reason;
}

} // namespace

// One request in flight.
struct HttpTransfer {
    HttpRequest request;
    QUrl url;              // the address of the current hop
    QSslConfiguration tls; // read once, for every hop
    QNetworkReply *reply = nullptr;
    QString failure; // set when the transfer itself stopped the reply
    QStringList tlsErrors;
    int redirects = 0;
    QByteArray kept; // the body read so far, of a request that keeps its first bytes
    bool cut = false;
    // Restarted by send() for each hop, whereas totalTimer runs once across all hops.
    QTimer connectTimer;
    QTimer totalTimer;
    HttpResult result;
};

namespace {

// Ends a transfer for a reason of the program's own. The first reason given stays. It must be set
// before abort(), because abort() makes the reply emit finished(), and ended() then reads the
// reason.
void stopTransfer(HttpTransfer &t, const QString &why)
{
    if (t.failure.isEmpty())
        t.failure = why;
    t.reply->abort();
}

void stopAsTooLarge(HttpTransfer &t)
{
    stopTransfer(t, QStringLiteral("ответ больше %1 КиБ").arg(t.request.maxBytes / 1024));
}

// Gives 0 when the reply carries no HTTP status, as after a failed connection.
int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

HttpResult outcome(HttpTransfer &t)
{
    QNetworkReply *reply = t.reply;
    if (!reply->isFinished()) { // the program is ending: its event loops were told to quit
        reply->abort();
        return {std::nullopt, QStringLiteral("Запрос к %1 прерван").arg(t.url.host())};
    }
    const int status = statusOf(reply);
    const auto networkFailure = [&](QString reason) {
        return HttpResult{std::nullopt, QStringLiteral("Ошибка соединения с %1: %2").arg(t.url.host(), reason)};
    };
    if (t.failure == stoppedMessage)
        return {std::nullopt, stoppedMessage};
    if (!t.failure.isEmpty())
        return networkFailure(t.failure);
    const QString statusLine = QStringLiteral("HTTP/1.1 %1 %2")
                                   .arg(status)
                                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (t.cut && status >= 200 && status < 300)
        return {HttpAnswer{t.kept, reply->rawHeader("Content-Type"), statusLine, true}, QString()};
    if (t.request.keepFirstBytes)
        t.kept += reply->readAll(); // the rest of what was read as it came
    const QByteArray body = t.request.keepFirstBytes ? t.kept : reply->readAll();
    if (status >= 300)
        return {std::nullopt, statusLine, status, reply->rawHeader("Retry-After"), body.left(4096)};
    if (reply->error() != QNetworkReply::NoError)
        return networkFailure(t.tlsErrors.isEmpty() ? withoutAddress(reply->errorString(), t.url)
                                                    : t.tlsErrors.join(u"; "));
    if (status < 200)
        return networkFailure(QStringLiteral("сервер не дал ответа"));
    return {HttpAnswer{body, reply->rawHeader("Content-Type"), statusLine}, QString()};
}

// Sends the current hop's request.
void send(HttpTransfer &t, QObject *context, const std::function<void()> &finished)
{
    QNetworkRequest request(t.url);
    request.setSslConfiguration(t.tls);
    request.setRawHeader("Accept", t.request.accept);
    request.setRawHeader("User-Agent", t.request.userAgent);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    for (const auto &[name, value] : t.request.headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = nullptr;
    if (t.request.body.isEmpty()) {
        reply = manager().get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, t.request.contentType);
        reply = manager().post(request, t.request.body);
    }
    t.reply = reply;
    QObject::connect(reply, &QNetworkReply::finished, context, finished);
    QObject::connect(reply, &QNetworkReply::sslErrors, context, [&t](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            t.tlsErrors << error.errorString();
    });
    t.kept.clear();
    if (t.request.keepFirstBytes) {
        // Read as it comes, up to the bound; what lies beyond is not waited for.
        QObject::connect(reply, &QNetworkReply::readyRead, context, [&t] {
            t.kept += t.reply->read(t.request.maxBytes + 1 - t.kept.size());
            if (t.kept.size() <= t.request.maxBytes)
                return;
            if (const int status = statusOf(t.reply); status < 200 || status >= 300) {
                stopAsTooLarge(t);
                return;
            }
            t.kept.truncate(qsizetype(t.request.maxBytes));
            t.cut = true;
            t.reply->abort();
        });
    } else {
        QObject::connect(reply, &QNetworkReply::downloadProgress, context, [&t](qint64 received, qint64 total) {
            if (received > t.request.maxBytes || total > t.request.maxBytes)
                stopAsTooLarge(t);
        });
    }
    if (t.request.connectTimeoutMs > 0) {
        QObject::connect(reply, &QNetworkReply::requestSent, &t.connectTimer, &QTimer::stop);
        t.connectTimer.start(t.request.connectTimeoutMs);
    }
}

// Prepares what lasts for the whole transfer and sends the first hop. A request may shorten the
// general time limit but not lengthen it: 5000 against 30000 gives 5000, 60000 gives 30000, and 0
// takes the general limit.
void beginTransfer(HttpTransfer &t, const NetworkSettings &network, QObject *context,
                   const std::function<void()> &finished)
{
    // Comes first because it can throw; at that point no timer runs and no reply exists, so
    // startMore() has nothing to undo.
    t.tls = tlsConfiguration(network);
    t.connectTimer.setSingleShot(true);
    QObject::connect(&t.connectTimer, &QTimer::timeout, context,
                     [&t] { stopTransfer(t, QStringLiteral("время ожидания соединения истекло")); });
    // The whole exchange, every hop included, is bounded, so an answer that
    // trickles in cannot hold the command forever.
    const int limitMs =
        t.request.totalTimeoutMs > 0 ? std::min(t.request.totalTimeoutMs, network.timeoutMs) : network.timeoutMs;
    t.totalTimer.setSingleShot(true);
    QObject::connect(&t.totalTimer, &QTimer::timeout, context, [&t, limitMs] {
        stopTransfer(t, QStringLiteral("время ожидания истекло (%1 с)").arg(limitMs / 1000.0));
    });
    // Started here and not in send(), so a redirect does not renew the time allowed.
    t.totalTimer.start(limitMs);
    send(t, context, finished);
}

// Redirects are followed here rather than by Qt: Qt 6.4's user-verified
// redirects lose the answer after the second hop when the server closes each
// connection. Returns true when the next hop was sent.
bool followRedirect(HttpTransfer &t, QObject *context, const std::function<void()> &finished)
{
    static const QList<int> redirectStatuses{301, 302, 303, 307, 308};
    QNetworkReply *reply = t.reply;
    if (!t.request.followRedirects || !t.failure.isEmpty() || !redirectStatuses.contains(statusOf(reply))
        || !reply->hasRawHeader("Location"))
        return false;
    const QUrl target = t.url.resolved(QUrl::fromEncoded(reply->rawHeader("Location").trimmed()));
    if (!isWebScheme(target) || target.host().isEmpty()) {
        t.failure = QStringLiteral("переадресация на адрес не http(s) отклонена");
        return false;
    }
    // An answer asked for over TLS never comes in the clear.
    if (t.url.scheme() == u"https" && target.scheme() == u"http") {
        t.failure = QStringLiteral("переадресация с https на http отклонена");
        return false;
    }
    if (t.request.carriesKey && (target.host() != t.url.host() || target.port(443) != t.url.port(443))) {
        t.failure = QStringLiteral("переадресация на другой сервер отклонена: запрос несёт ключ");
        return false;
    }
    if (++t.redirects > t.request.maxRedirects) {
        t.failure = QStringLiteral("слишком много переадресаций");
        return false;
    }
    reply->deleteLater();
    t.url = target;
    send(t, context, finished);
    return true;
}

} // namespace

QString HttpAnswer::text() const
{
    // A charset that decodeCharset() does not know falls back to UTF-8.
    return decodeCharset(body, declaredCharset(contentType)).value_or(QString::fromUtf8(body));
}

// Copies the requests but sends nothing until begin(). parallel must be at least 1, or no request
// would ever start.
HttpBatch::HttpBatch(const std::vector<HttpRequest> &requests, const NetworkSettings &network, int parallel,
                     QObject *parent)
    : Job(parent), m_network(network), m_parallel(parallel)
{
    for (const HttpRequest &request : requests) {
        // Held by pointer, so a transfer keeps its address while the vector grows; the signal
        // handlers keep references to it.
        m_transfers.push_back(std::make_unique<HttpTransfer>());
        m_transfers.back()->request = request;
    }
}

HttpBatch::~HttpBatch()
{
    // Requests still out when the wait was ended from outside (the program is closing).
    for (auto &t : m_transfers) {
        if (t->reply) {
            // Disconnected before abort(), whose finished() signal would otherwise call ended() on
            // a batch being destroyed.
            QObject::disconnect(t->reply, nullptr, this, nullptr);
            t->reply->abort();
            t->reply->deleteLater();
        }
    }
}

// Gives one result per request, in the order of the requests, whatever order they ended in.
std::vector<HttpResult> HttpBatch::results() const
{
    std::vector<HttpResult> results;
    for (const auto &t : m_transfers) {
        // Without an answer, an error or a reply, a request never had its turn; its text depends
        // on whether the job still runs.
        if (t->reply)
            results.push_back(outcome(*t));
        else if (!t->result.answer && t->result.error.isEmpty())
            results.push_back({std::nullopt, isRunning() ? QStringLiteral("Запрос прерван") : stoppedMessage});
        else
            results.push_back(t->result);
    }
    return results;
}

void HttpBatch::begin()
{
    startMore();
}

void HttpBatch::cancel()
{
    // What has not begun never does; what is in flight ends at once.
    m_cancelling = true;
    // The flag above must be set before this loop: an abort leads through ended() to startMore(),
    // which would otherwise send waiting requests into the freed slots.
    for (auto &t : m_transfers) {
        if (t->reply && !t->reply->isFinished())
            stopTransfer(*t, stoppedMessage);
    }
}

// Fills free slots with waiting requests. With parallel 2 and three requests, two start at once
// and the third when ended() frees a slot.
void HttpBatch::startMore()
{
    while (m_running < m_parallel && m_next < m_transfers.size()) {
        HttpTransfer &t = *m_transfers[m_next++];
        if (m_cancelling) {
            t.result.error = stoppedMessage;
            ++m_finished;
            continue;
        }
        // A request that cannot begin is settled on the spot and takes no slot, so the loop moves
        // on and the others are unaffected.
        try {
            t.url = checkedUrl(t.request.url);
            beginTransfer(t, m_network, this, [this, &t] { ended(t); });
            // Counted only after beginTransfer() returns, so a throw leaves no slot taken.
            ++m_running;
        } catch (const Error &error) {
            t.result.error = error.message();
            ++m_finished;
            Q_EMIT progress(m_finished, int(m_transfers.size()));
        }
    }
    // An empty batch succeeds at once, as 0 equals 0. A cancelled one does not count as a success.
    if (size_t(m_finished) == m_transfers.size() && !m_cancelling)
        succeed();
}

// Runs whenever a hop's reply finishes. A followed redirect keeps its slot and its total timer;
// otherwise the transfer is settled here.
void HttpBatch::ended(HttpTransfer &t)
{
    if (followRedirect(t, this, [this, &t] { ended(t); }))
        return;
    t.connectTimer.stop();
    t.totalTimer.stop();
    // Must come before the reply is let go, since the body and headers are read from it.
    t.result = outcome(t);
    t.reply->deleteLater();
    t.reply = nullptr;
    // The slot is freed and the request counted before startMore(), which relies on both numbers.
    --m_running;
    ++m_finished;
    Q_EMIT progress(m_finished, int(m_transfers.size()));
    startMore();
}

void closeIdleConnections()
{
    // Drops the kept connections while cached credentials stay. If no manager exists yet, the call
    // creates one.
    manager().clearConnectionCache();
}

QString messageNamingHost(const QString &address, const QString &message)
{
    const QString host = hostOf(address);
    // A message that already names the host, or an address without one, leaves the text unchanged,
    // so the host is not shown twice.
    return host.isEmpty() || message.contains(host) ? message : host + QStringLiteral(": ") + message;
}
