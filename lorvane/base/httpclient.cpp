#include "httpclient.h"

#include "error.h"
#include "folders.h"
#include "services.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopedPointer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

// One manager for the program, ended with the application (not after it).
QNetworkAccessManager &manager()
{
    static QPointer<QNetworkAccessManager> instance;
    if (!instance)
        instance = new QNetworkAccessManager(QCoreApplication::instance());
    return *instance;
}

QSslConfiguration tlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = serviceSetting(QStringLiteral("network"), QStringLiteral("ca_file"));
    if (!caFile.isEmpty()) {
        const QString path = QFileInfo(caFile).isAbsolute() ? caFile : folders().programFile(caFile);
        const QList<QSslCertificate> authorities = QSslCertificate::fromData(readFileBytes(path), QSsl::Pem);
        if (authorities.isEmpty())
            throw Error(QStringLiteral("В файле %1 нет сертификатов (services.ini [network] ca_file)").arg(path));
        tls.addCaCertificates(authorities);
    }
    return tls;
}

int transferTimeoutMs()
{
    const QString seconds = serviceSetting(QStringLiteral("network"), QStringLiteral("timeout_s"));
    bool ok = false;
    const int value = seconds.toInt(&ok);
    return ok && value > 0 ? value * 1000 : 60 * 1000;
}

QUrl checkedUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        throw Error(QStringLiteral("Неверный адрес запроса: нужен адрес http(s) с именем сервера"));
    return url;
}

// Qt's error texts may quote the whole address; only the host may show.
QString withoutAddress(QString reason, const QUrl &url)
{
    for (const QString &form : {url.toString(), QString::fromLatin1(url.toEncoded()), url.toDisplayString()})
        reason.replace(form, url.host());
    return reason;
}

// Everything one request needs while it runs.
struct Exchange {
    QNetworkReply *reply = nullptr;
    QString failure; // set when the exchange stopped it
    QStringList tlsErrors;
};

} // namespace

QString HttpAnswer::text() const
{
    const QByteArray type = contentType.toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        const QByteArray charset = type.mid(at + 8).split(';').first().trimmed().replace('"', "");
        if (charset == "windows-1251" || charset == "cp1251")
            return decodeAnsi(body);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

HttpAnswer httpGet(const HttpRequest &request)
{
    const QUrl url = checkedUrl(request.url);
    QNetworkRequest netRequest(url);
    netRequest.setSslConfiguration(tlsConfiguration());
    netRequest.setRawHeader("Accept", request.accept);
    netRequest.setRawHeader("User-Agent", request.userAgent);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                            request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                    : QNetworkRequest::ManualRedirectPolicy);
    netRequest.setTransferTimeout(transferTimeoutMs());

    Exchange exchange;
    exchange.reply = manager().get(netRequest);
    QEventLoop loop;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    const auto stop = [&exchange](const QString &why) {
        exchange.failure = why;
        exchange.reply->abort();
    };
    QObject::connect(exchange.reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(exchange.reply, &QNetworkReply::sslErrors, &loop, [&exchange](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            exchange.tlsErrors << error.errorString();
    });
    QObject::connect(exchange.reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > maxAnswerBytes || total > maxAnswerBytes)
            stop(QStringLiteral("ответ больше 64 МиБ"));
    });
    if (request.connectTimeoutMs > 0) {
        QObject::connect(&connectTimer, &QTimer::timeout, &loop,
                         [&] { stop(QStringLiteral("время ожидания соединения истекло")); });
        QObject::connect(exchange.reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
        connectTimer.start(request.connectTimeoutMs);
    }
    if (!exchange.reply->isFinished())
        loop.exec();

    const QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(exchange.reply);
    if (!reply->isFinished()) { // the program is ending: its event loops were told to quit
        reply->abort();
        throw Error(QStringLiteral("Запрос к %1 прерван").arg(url.host()));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299)) {
        throw Error(QStringLiteral("HTTP/1.1 %1 %2")
                        .arg(status)
                        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    }
    if (reply->error() != QNetworkReply::NoError) {
        QString reason = exchange.failure;
        if (reason.isEmpty())
            reason = exchange.tlsErrors.isEmpty() ? withoutAddress(reply->errorString(), url) : exchange.tlsErrors.join(u"; ");
        throw Error(QStringLiteral("Ошибка соединения с %1: %2").arg(url.host(), reason));
    }
    return {reply->readAll(), reply->rawHeader("Content-Type")};
}
