// The updater's window, TForm1 ("Обновление программы Lorvane").
#include "updatewindow.h"
#include "ui_updatewindow.h"

#include "installation.h"
#include "localfiles.h"
#include "manifest.h"
#include "versionfile.h"
#include "windowfont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray userAgent = "Mozilla/3.0 (compatible; Indy Library)";

// The most a program file of an update without a key may be; a signed one is
// stopped at its signed size.
constexpr qint64 programFileLimit = qint64(1) << 30;
// What is read of a reply at a time: a file on its way never fills memory.
constexpr qint64 readPieceBytes = 256 * 1024;

// A reply longer than the caller allows.
struct ResponseTooLong : UpdateFailure {
    explicit ResponseTooLong(qint64 limit) : UpdateFailure(QStringLiteral("ответ длиннее %1 байт").arg(limit)) {}
};

// Writes bytes to a staged file; a failure names the file it stands for.
void writeStaged(QFile &file, const QByteArray &bytes, const QString &name)
{
    if (file.write(bytes) != bytes.size())
        throw UpdateFailure(writeFailure(name, file.errorString()));
}

// At most `limit` bytes of a local file; what is longer is no file of ours.
QByteArray readLocal(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFailure(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        throw UpdateFailure(QStringLiteral("Файл %1 длиннее %2 байт").arg(QDir::toNativeSeparators(path)).arg(limit));
    return bytes;
}
const QByteArray accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// The transfer time-out of every request: [network] timeout_s of services.ini, 60 s when unset.
int timeoutMs(const QString &ownDir)
{
    bool ok = false;
    const int seconds =
        readIniValue(ownDir + QStringLiteral("/services.ini"), QStringLiteral("network"), QStringLiteral("timeout_s"))
            .toInt(&ok);
    return ok && seconds > 0 ? seconds * 1000 : 60 * 1000;
}

// An installed copy has this file beside its programs; its updates come with its package.
bool isInstalledCopy(const QString &ownDir)
{
    return QFileInfo(ownDir + QStringLiteral("/installed-copy")).isFile();
}

// In lines: the log does not wrap.
const QString packageUpdates = QStringLiteral("Эта копия Lorvane установлена из пакета.\n"
                                              "Обновления приходят вместе с пакетом,\n"
                                              "через менеджер пакетов системы\n"
                                              "(например, apt upgrade).");

QString httpFailure(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        return QStringLiteral("HTTP/1.1 %1 %2")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        return QStringLiteral("Ошибка TLS при соединении с %1: сертификат сервера не прошёл проверку (%2)")
            .arg(reply->url().host(), reply->errorString());
    }
    if (reply->error() != QNetworkReply::NoError) {
        const QUrl url = reply->url();
        return QStringLiteral("Ошибка соединения с %1: %2")
            .arg(url.host(), reply->errorString().replace(url.toString(), url.host()));
    }
    return QString();
}

} // namespace

TForm1::TForm1(const QString &ownDir, const QString &workDir, const QByteArray &publisherKey,
               const Version &builtRelease)
    : ui(std::make_unique<Ui::TForm1>()), m_ownDir(ownDir), m_workDir(workDir), m_publisherKey(publisherKey),
      m_builtRelease(builtRelease)
{
    ui->setupUi(this);
    // Laid out for Tahoma; where it is missing, a font of similar metrics stands in.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    for (QWidget *w : {static_cast<QWidget *>(ui->Memo1), static_cast<QWidget *>(ui->Label1),
                       static_cast<QWidget *>(ui->Button1), static_cast<QWidget *>(ui->Button2)}) {
        QFont big = w->font();
        big.setPixelSize(16);
        w->setFont(big);
    }
    ui->Memo1->setTabChangesFocus(true);
    IdHTTP1 = std::make_unique<QNetworkAccessManager>();
    move(329, 185);
    fitCaptions(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::FormDestroy()
{
    IdHTTP1.reset();
}

QString TForm1::serverBase() const
{
    const QString server =
        readIniValue(m_ownDir + QStringLiteral("/services.ini"), QStringLiteral("update"), QStringLiteral("server"));
    if (server.isEmpty())
        throw UpdateFailure(
            QStringLiteral("Не задан адрес сервера обновлений: ключ server в разделе [update] файла services.ini"));
    return server;
}

void TForm1::showError(const QString &message)
{
    QMessageBox::critical(this, QStringLiteral("Ошибка"), message);
}

void TForm1::running(const std::function<void()> &body)
{
    m_running = true;
    const auto done = qScopeGuard([this] {
        m_running = false;
        if (m_quitAfterRun)
            QApplication::quit();
    });
    try {
        body();
    } catch (const UpdateFailure &failure) {
        if (!m_quitAfterRun)
            showError(failure.text);
    }
}

QString TForm1::awaitReply(QNetworkReply *reply)
{
    const int limitMs = timeoutMs(m_ownDir);
    bool timedOut = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        timer.start(limitMs);
        loop.exec();
    }
    if (!reply->isFinished()) {
        reply->abort();
        const QString host = reply->url().host();
        return timedOut ? QStringLiteral("Ошибка соединения с %1: время ожидания истекло (%2 с)")
                              .arg(host)
                              .arg(limitMs / 1000)
                        : QStringLiteral("Загрузка прервана");
    }
    return httpFailure(reply);
}

void TForm1::appendLogLine(const QString &line)
{
    QTextCursor cursor(ui->Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ui->Memo1->document()->isEmpty() ? line : u'\n' + line);
}

// Requests that both clients make: https only, no redirects, TLS 1.2 or later
// verified, the body as it is sent (a compressed one is not unpacked).
static QNetworkRequest updateRequest(const QString &address, const QString &ownDir)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        throw UpdateFailure(QStringLiteral("Неверный адрес сервера обновлений"));
    if (url.scheme() != u"https")
        throw UpdateFailure(QStringLiteral("Сервер обновлений должен быть https://…: по адресу %1 подлинность "
                                           "файлов не проверить")
                                .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile =
        readIniValue(ownDir + QStringLiteral("/services.ini"), QStringLiteral("network"), QStringLiteral("ca_file"));
    if (!caFile.isEmpty())
        tls.addCaCertificates(QFileInfo(caFile).isAbsolute() ? caFile : ownDir + u'/' + caFile);
    request.setSslConfiguration(tls);
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Accept", accept);
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool TForm1::DownloadToFile(const QString &address, const QString &fileName)
{
    m_downloadFailure.clear();
    writeWhole(fileName, QByteArray()); // created (emptied) first; this failure reaches the caller
    try {
        QNetworkAccessManager client; // its own client, without progress events
        QScopedPointer<QNetworkReply> reply(client.get(updateRequest(address, m_ownDir)));
        QByteArray body;
        receive(reply.get(), releaseTextLimit, [&](const QByteArray &piece) { body += piece; });
        if (body.isEmpty())
            return false;
        writeWhole(fileName, body);
        return true;
    } catch (const UpdateFailure &failure) {
        m_downloadFailure = failure.text;
        return false;
    }
}

Version TForm1::installedVersion() const
{
    Version installed = m_builtRelease;
    const QString settings = m_ownDir + QStringLiteral("/Setting.ini");
    const QString written = readIniValue(settings, QStringLiteral("Url"), QStringLiteral("versiya"));
    if (!written.isEmpty())
        installed = std::max(installed, versionNumber(written));
    if (m_publisherKey.isEmpty())
        return installed;
    try {
        const QByteArray manifest = readLocal(m_ownDir + u'/' + manifestName, releaseTextLimit);
        checkSignature(manifest, readLocal(m_ownDir + u'/' + signatureName, releaseTextLimit), m_publisherKey);
        installed = std::max(installed, versionNumber(parseManifest(manifest).version));
    } catch (const UpdateFailure &) {
        // none recorded, or not the publisher's: it says nothing
    }
    return installed;
}

QStringList TForm1::signedNotes(const QString &Server)
{
    try {
        const QByteArray manifestBytes = fetchText(Server + manifestName);
        checkSignature(manifestBytes, fetchText(Server + signatureName), m_publisherKey);
        const Manifest manifest = parseManifest(manifestBytes);
        if (manifest.version == m_publishedVersion.trimmed())
            return manifest.notes;
    } catch (const UpdateFailure &) {
        // told when the update is asked for
    }
    return {QStringLiteral("(описание не подписано и не показано)")};
}

void TForm1::FormCreate()
{
    if (isInstalledCopy(m_ownDir)) {
        ui->Memo1->setPlainText(packageUpdates);
        return;
    }
    running([this] {
        clearStaging(m_ownDir);
        LocalVersion = installedVersion();
        const QString versionFile = m_workDir + QStringLiteral("/versiya.txt");
        if (!DownloadToFile(serverBase() + QStringLiteral("/soft/versiya.txt"), versionFile)
            && !m_downloadFailure.isEmpty())
            throw UpdateFailure(QStringLiteral("Не получен versiya.txt с сервера обновлений: ") + m_downloadFailure);
        const QByteArray bytes = readLocal(versionFile, releaseTextLimit);

        // Line 1 is the version; the rest, the release notes, is written back unchanged.
        const std::optional<VersionFile> version = splitVersionFile(bytes);
        if (!version)
            throw UpdateFailure(QStringLiteral("Файл versiya.txt пуст: сервер обновлений не прислал версию"));
        RemoteVersion = versionNumber(version->version);
        m_publishedVersion = version->version;
        writeWhole(versionFile, version->notes);

        // The version line, then the notes' lines: no line break after the last one,
        // so the log's first line follows the notes directly.
        ui->Memo1->setPlainText(QStringLiteral("Версия ") + RemoteVersion.text());
        // With a key, only what the publisher signed is shown.
        const QStringList notes = m_publisherKey.isEmpty() ? notesLines(version->notes)
                                                           : signedNotes(serverBase() + QStringLiteral("/soft/"));
        for (const QString &line : notes)
            appendLogLine(line);
    });
}

void TForm1::Button1Click()
{
    if (isInstalledCopy(m_ownDir)) {
        ui->Memo1->setPlainText(packageUpdates);
        return;
    }
    if (m_running || !(RemoteVersion > LocalVersion))
        return; // one run at a time on the window's client
    running([this] {
        const QString server = serverBase() + QStringLiteral("/soft/");
        if (m_publisherKey.isEmpty())
            Check(server, QStringLiteral("filelist.txt"));
        else
            CheckSigned(server, QStringLiteral("filelist.txt"));
    });
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // A run ends first; the program then ends with it.
        m_quitAfterRun = true;
        hide();
        event->ignore();
        return;
    }
    event->accept();
    QApplication::quit();
}

void TForm1::IdHTTP1WorkBegin(qint64 workCountMax)
{
    ui->ProgressBar1->setMaximum(qint32(workCountMax));
    ui->ProgressBar1->setValue(0);
}

void TForm1::IdHTTP1Work(qint64 workCount)
{
    ui->ProgressBar1->setValue(qint32(workCount));
    QCoreApplication::processEvents();
}

void TForm1::IdHTTP1WorkEnd()
{
    // A transfer of unknown size left the bar without a range, which Qt draws
    // as busy; an idle bar has one.
    if (ui->ProgressBar1->maximum() == 0)
        ui->ProgressBar1->setMaximum(1);
    ui->ProgressBar1->setValue(0);
}

void TForm1::receive(QNetworkReply *reply, qint64 limit, const std::function<void(const QByteArray &)> &take)
{
    reply->setReadBufferSize(readPieceBytes);
    bool tooLong = false;
    std::exception_ptr takeFailed; // a failure to keep what arrived ends the transfer
    qint64 received = 0;
    const auto readSome = [&] {
        while (!tooLong && !takeFailed && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(readPieceBytes);
            received += piece.size();
            tooLong = received > limit;
            try {
                if (!tooLong)
                    take(piece);
            } catch (const UpdateFailure &) {
                takeFailed = std::current_exception();
            }
        }
        if ((tooLong || takeFailed) && reply->isRunning())
            reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [&] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit) {
            tooLong = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, readSome);
    const QString failure = awaitReply(reply);
    if (!tooLong && !takeFailed && failure.isEmpty())
        readSome();
    reply->disconnect(this);
    if (takeFailed)
        std::rethrow_exception(takeFailed);
    if (tooLong)
        throw ResponseTooLong(limit);
    if (!failure.isEmpty())
        throw UpdateFailure(failure);
}

void TForm1::fetch(const QString &address, qint64 limit, const std::function<void(const QByteArray &)> &take)
{
    QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(IdHTTP1->get(updateRequest(address, m_ownDir)));
    bool begun = false;
    connect(reply.get(), &QNetworkReply::downloadProgress, this, [&](qint64 received, qint64 total) {
        if (!begun) {
            begun = true;
            IdHTTP1WorkBegin(total < 0 ? 0 : total);
        }
        IdHTTP1Work(received);
    });
    const auto idle = qScopeGuard([this] { IdHTTP1WorkEnd(); });
    receive(reply.get(), limit, take);
}

QByteArray TForm1::fetchText(const QString &address)
{
    QByteArray body;
    fetch(address, releaseTextLimit, [&](const QByteArray &piece) { body += piece; });
    return body;
}

QByteArray TForm1::fetchToFile(const QString &address, qint64 limit, QFile &file, const QString &name)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    fetch(address, limit, [&](const QByteArray &piece) {
        hash.addData(piece);
        writeStaged(file, piece, name);
    });
    return hash.result().toHex();
}

void TForm1::showStep(const QString &text)
{
    ui->Label1->setText(text);
    ui->Label1->adjustSize(); // the label sizes itself to its text
}

mode_t TForm1::newFileMode(const QString &name) const
{
    struct stat self = {};
    const bool program = name.endsWith(QStringLiteral(".exe"))
                         && ::stat(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), &self) == 0;
    return program ? self.st_mode & 0777 : 0666;
}

void TForm1::Check(const QString &Server, const QString &FList)
{
    for (const QString &name : uniqueFileListNames(fetchText(Server + FList))) {
        showStep(QStringLiteral("Скачиваем файл ") + name);
        if (!isSafeName(name))
            throw UpdateFailure(QStringLiteral("Имя файла в списке ведёт за пределы папки программы: ") + name);
        Installation installation(m_ownDir);
        QFile &file = installation.stage(name, newFileMode(name));
        try {
            fetchToFile(Server + name, programFileLimit, file, name);
        } catch (const ResponseTooLong &failure) {
            throw UpdateFailure(QStringLiteral("Файл «%1» не скачан: %2").arg(name, failure.text));
        }
        appendLogLine(name + QStringLiteral(" скачан"));
        installation.putInPlace();
    }
    appendLogLine(QStringLiteral("Программа обновлена"));
    ui->Label1->clear();
}

QByteArray TForm1::fetchNeeded(const QString &Server, const QString &name)
{
    try {
        return fetchText(Server + name);
    } catch (const UpdateFailure &failure) {
        throw UpdateFailure(QStringLiteral("Не получен %1 с сервера обновлений: %2").arg(name, failure.text));
    }
}

void TForm1::CheckSigned(const QString &Server, const QString &FList)
{
    // Files are staged in the program folder and put in place only when all are right.
    Installation installation(m_ownDir);
    QString version;
    try {
        showStep(QStringLiteral("Проверяем подпись обновления"));
        const QByteArray manifestBytes = fetchNeeded(Server, manifestName);
        const QByteArray signature = fetchNeeded(Server, signatureName);
        checkSignature(manifestBytes, signature, m_publisherKey);
        const Manifest manifest = parseManifest(manifestBytes);
        const QStringList names = uniqueFileListNames(fetchText(Server + FList));
        // An old release served again under a raised versiya.txt is told as what it is.
        checkNewer(manifest, LocalVersion);
        checkRelease(manifest, m_publishedVersion, names, QDateTime::currentDateTimeUtc().date());
        appendLogLine(QStringLiteral("Подпись верна: версия %1").arg(manifest.version));
        version = manifest.version;
        const QHash<QString, SignedFile> files = signedFiles(manifest);
        for (const QString &name : names)
            fetchSigned(Server, files.value(name), installation.stage(name, newFileMode(name)));
        // The signed manifest stays beside what it installed: the installed version from now on.
        writeStaged(installation.stage(manifestName), manifestBytes, manifestName);
        writeStaged(installation.stage(signatureName), signature, signatureName);
        installation.checkTargets();
    } catch (const UpdateFailure &failure) {
        throw UpdateFailure(failure.text + QStringLiteral("\nОбновление не установлено: ни один файл не заменён."));
    }
    installation.putInPlace();
    // The installed version moves with the files, so the update just put in
    // place, or an older one, is refused from now on.
    try {
        writeIniValue(m_ownDir + QStringLiteral("/Setting.ini"), QStringLiteral("Url"), QStringLiteral("versiya"),
                      version);
    } catch (const UpdateFailure &failure) {
        throw UpdateFailure(QStringLiteral("Файлы версии %1 установлены, но версия не записана в Setting.ini: %2")
                                .arg(version, failure.text));
    }
    LocalVersion = versionNumber(version);
    appendLogLine(QStringLiteral("Программа обновлена"));
    ui->Label1->clear();
}

void TForm1::fetchSigned(const QString &Server, const SignedFile &signed_, QFile &file)
{
    showStep(QStringLiteral("Скачиваем файл ") + signed_.name);
    QByteArray sha256;
    try {
        sha256 = fetchToFile(Server + signed_.name, signed_.size, file, signed_.name);
    } catch (const ResponseTooLong &) {
        throw UpdateFailure(QStringLiteral("Файл «%1» не тот, что подписан: больше подписанных %2 байт")
                                .arg(signed_.name)
                                .arg(signed_.size));
    }
    checkFile(signed_, file.size(), sha256);
    appendLogLine(signed_.name + QStringLiteral(" скачан"));
}
