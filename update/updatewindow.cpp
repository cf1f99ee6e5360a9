// The updater's window, TForm1 ("Обновление программы Lorvane").
#include "updatewindow.h"
#include "ui_updatewindow.h"

#include "localfiles.h"
#include "manifest.h"
#include "versionfile.h"
#include "windowfont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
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
    if (reply->error() != QNetworkReply::NoError) {
        const QUrl url = reply->url();
        return QStringLiteral("Ошибка соединения с %1: %2")
            .arg(url.host(), reply->errorString().replace(url.toString(), url.host()));
    }
    return QString();
}

} // namespace

TForm1::TForm1(const QString &ownDir, const QString &workDir, const QByteArray &publisherKey)
    : ui(std::make_unique<Ui::TForm1>()), m_ownDir(ownDir), m_workDir(workDir), m_publisherKey(publisherKey)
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

// Requests that both clients make: no redirects, TLS 1.2 or later verified.
static QNetworkRequest updateRequest(const QString &address, const QString &ownDir)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        throw UpdateFailure(QStringLiteral("Неверный адрес сервера обновлений"));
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
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool TForm1::DownloadToFile(const QString &address, const QString &fileName)
{
    QFile file(fileName);
    requireWritable(fileName);
    if (!file.open(QIODevice::WriteOnly)) // the file is created (emptied) first; this failure reaches the caller
        throw UpdateFailure(QStringLiteral("Не удалось создать файл %1: %2")
                                .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    file.close();
    try {
        QNetworkAccessManager client; // its own client, without progress events
        QScopedPointer<QNetworkReply> reply(client.get(updateRequest(address, m_ownDir)));
        if (!awaitReply(reply.get()).isEmpty())
            return false;
        const QByteArray body = reply->readAll();
        if (body.isEmpty())
            return false;
        writeWhole(fileName, body);
        return true;
    } catch (const UpdateFailure &) {
        return false;
    }
}

void TForm1::FormCreate()
{
    if (isInstalledCopy(m_ownDir)) {
        ui->Memo1->setPlainText(packageUpdates);
        return;
    }
    running([this] {
        const QString settings = m_ownDir + QStringLiteral("/Setting.ini");
        if (QFileInfo(settings).isFile())
            LocalVersion = versionNumber(readIniValue(settings, QStringLiteral("Url"), QStringLiteral("versiya")));
        const QString versionFile = m_workDir + QStringLiteral("/versiya.txt");
        DownloadToFile(serverBase() + QStringLiteral("/soft/versiya.txt"), versionFile);

        QFile file(versionFile);
        if (!file.open(QIODevice::ReadOnly))
            throw UpdateFailure(QStringLiteral("Не удалось открыть файл %1: %2")
                                    .arg(QDir::toNativeSeparators(versionFile), file.errorString()));
        const QByteArray bytes = file.readAll();
        file.close();

        // Line 1 is the version; the rest, the release notes, is written back unchanged.
        const std::optional<VersionFile> version = splitVersionFile(bytes);
        if (!version)
            throw UpdateFailure(QStringLiteral("Файл versiya.txt пуст: сервер обновлений не прислал версию"));
        RemoteVersion = versionNumber(version->version);
        m_publishedVersion = version->version;
        writeWhole(versionFile, version->notes);

        // The version line, then the notes' lines: no line break after the last one,
        // so the log's first line follows the notes directly.
        ui->Memo1->setPlainText(QStringLiteral("Версия ")
                                + QLocale().toString(RemoteVersion, 'g', QLocale::FloatingPointShortest));
        for (const QString &line : notesLines(version->notes))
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

QByteArray TForm1::fetch(const QString &address)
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
    const QString failure = awaitReply(reply.get());
    IdHTTP1WorkEnd();
    if (!failure.isEmpty())
        throw UpdateFailure(failure);
    return reply->readAll();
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
    return program ? self.st_mode & 07777 : 0666;
}

void TForm1::Check(const QString &Server, const QString &FList)
{
    for (const QString &name : fileListNames(fetch(Server + FList))) {
        showStep(QStringLiteral("Скачиваем файл ") + name);
        if (!isSafeName(name))
            throw UpdateFailure(QStringLiteral("Имя файла в списке ведёт за пределы папки программы: ") + name);
        const QByteArray body = fetch(Server + name);
        appendLogLine(name + QStringLiteral(" скачан"));
        writeWhole(m_ownDir + u'/' + name, body, newFileMode(name));
    }
    appendLogLine(QStringLiteral("Программа обновлена"));
    ui->Label1->clear();
}

QByteArray TForm1::fetchNeeded(const QString &Server, const QString &name)
{
    try {
        return fetch(Server + name);
    } catch (const UpdateFailure &failure) {
        throw UpdateFailure(QStringLiteral("Не получен %1 с сервера обновлений: %2").arg(name, failure.text));
    }
}

void TForm1::CheckSigned(const QString &Server, const QString &FList)
{
    // Files are written beside their targets and removed unless all are put in place.
    StagedFiles staged;
    QString version;
    try {
        showStep(QStringLiteral("Проверяем подпись обновления"));
        const QByteArray manifestBytes = fetchNeeded(Server, manifestName);
        checkSignature(manifestBytes, fetchNeeded(Server, signatureName), m_publisherKey);
        const Manifest manifest = parseManifest(manifestBytes);
        const QStringList names = fileListNames(fetch(Server + FList));
        // An old release served again under a raised versiya.txt is told as what it is.
        checkNewer(manifest, LocalVersion);
        checkRelease(manifest, m_publishedVersion, names, QDateTime::currentDateTimeUtc().date());
        appendLogLine(QStringLiteral("Подпись верна: версия %1").arg(manifest.version));
        version = manifest.version;
        const QHash<QString, SignedFile> files = signedFiles(manifest);
        for (const QString &name : names) {
            showStep(QStringLiteral("Скачиваем файл ") + name);
            const QByteArray body = fetch(Server + name);
            checkFile(files.value(name), body);
            appendLogLine(name + QStringLiteral(" скачан"));
            staged.add(m_ownDir + u'/' + name, body, newFileMode(name));
        }
    } catch (const UpdateFailure &failure) {
        throw UpdateFailure(failure.text + QStringLiteral("\nОбновление не установлено: ни один файл не заменён."));
    }
    staged.putAllInPlace();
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
