/*
 * Shows the updater's window, compares the local version number with the server's and, on request,
 * downloads the listed files over those in the program's folder. FormCreate fills LocalVersion and
 * RemoteVersion, which Button1Click compares before it starts Check. Both run inside running(),
 * which turns an UpdateFailure into a message box and holds m_running while nested event loops
 * keep the window responsive. updateRequest builds the requests, awaitReply waits for them, and
 * writeWhole stores the results. The server address, time-out and extra certificates are read from
 * services.ini at each use.
 */
#include "Unit1.h"

#include "versionfile.h"
#include "windowfont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QSslCertificate>
#include <QRegularExpression>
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
const QByteArray utf8Bom = "\xEF\xBB\xBF";

// One value of an INI file by the profile rules: names without regard to
// case, the text after the first "=", trimmed, without one pair of quotes.
QString iniValue(const QString &path, const QString &section, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    // A UTF-16LE byte order mark selects that encoding and is cut off before decoding; without it
    // the bytes are read as windows-1251.
    const QString text = bytes.startsWith("\xFF\xFE") ? QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2))
                                                      : QStringDecoder("windows-1251").decode(bytes);
    bool inSection = false;
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // For "[Url]" the closing bracket is at 4, so mid(1, 3) gives "Url". The header of
            // another section turns inSection off again.
            inSection = line.mid(1, line.indexOf(u']') - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection && line.contains(u'=') && !line.startsWith(u';')
                   && line.section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            // Only the first "=" divides the line: "a=b=c" gives "b=c" for the key a. The first
            // matching line wins, so later duplicates are not looked at.
            QString value = line.section(u'=', 1).trimmed();
            // The size check keeps a single quote character from counting as both the opening and
            // the closing one.
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return value.left(2047);
        }
    }
    return QString();
}

// Writes a file beside its target and renames it over the target only when
// every byte is on disk, so a failed write (a full disk too) never leaves a
// broken program file. A replaced file keeps its permission bits; a new one
// gets `newMode`.
QString writeFailure(const QString &path, int error)
{
    return QStringLiteral("Не удалось записать файл %1: %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

// A file that has no write permission is not replaced: the mode bits are
// looked at, not access(), because root may write anything.
void requireWritable(const QString &path)
{
    // A path where no file exists yet passes, so new files can be created. One write bit of the
    // three is enough.
    const QFileInfo info(path);
    if (info.isFile() && !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
        throw UpdateFailure(writeFailure(path, EACCES));
}

void writeWhole(const QString &path, const QByteArray &bytes, mode_t newMode = 0666)
{
    requireWritable(path);
    const QByteArray target = QFile::encodeName(path);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkstemp replaces the X's in place, so this array holds the real name afterwards.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat existing = {};
        // umask can only be read by setting it, so it is set and put back at once. The value is
        // process-wide: a file made by another thread in between would get no mask.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // mkstemp creates the file for its owner alone, so the mode has to be set. An existing
        // 0755 target keeps 0755; a new file with 0666 under a umask of 022 gets 0644.
        const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777 : newMode & ~mask;
        qsizetype done = ::fchmod(fd, mode) == 0 ? 0 : -1;
        // write may take fewer bytes than asked: with 60 of 100 taken, the next turn sends 40 from
        // offset 60. An interrupted call is repeated, and done at -1 marks a failure.
        while (done >= 0 && done < bytes.size()) {
            const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            done = written < 0 ? (errno == EINTR ? done : -1) : done + written;
        }
        // With done negative fsync is not called, so errno still belongs to the fchmod or write
        // that failed.
        if (done < 0 || ::fsync(fd) != 0)
            error = errno;
        // The descriptor is closed in every case, but an earlier error is the one reported.
        if (::close(fd) != 0 && error == 0)
            error = errno;
        // The rename comes last and swaps the whole file in one step, so readers of the path see
        // the old content or the new, not a mixture.
        if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(temporary.constData());
    }
    if (error != 0)
        throw UpdateFailure(writeFailure(path, error));
}

// The transfer time-out of every request: [network] timeout_s of services.ini, 60 s when unset.
int timeoutMs(const QString &ownDir)
{
    bool ok = false;
    const int seconds = iniValue(ownDir + QStringLiteral("/services.ini"), QStringLiteral("network"),
                                 QStringLiteral("timeout_s")).toInt(&ok);
    // "30" gives 30000 ms; a missing value, "abc", "0" or "-5" gives 60000.
    return ok && seconds > 0 ? seconds * 1000 : 60 * 1000;
}

QString httpFailure(QNetworkReply *reply)
{
    // The status is looked at before the reply's error. A redirect, which is not followed, may
    // carry no network error yet has to count as a failure, for example 302. Status 0 means that
    // no HTTP answer came.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        return QStringLiteral("HTTP/1.1 %1 %2")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (reply->error() != QNetworkReply::NoError) {
        const QUrl url = reply->url();
        // Qt's error text can contain the full URL; it is shortened to the host.
        return QStringLiteral("Ошибка соединения с %1: %2")
            .arg(url.host(), reply->errorString().replace(url.toString(), url.host()));
    }
    return QString();
}

} // namespace

TForm1::TForm1(const QString &ownDir, const QString &workDir) : m_ownDir(ownDir), m_workDir(workDir)
{
    ui.setupUi(this);
    // Laid out for Tahoma; where it is missing, a font of similar metrics stands in.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    // These four get a larger size on a copy of the font they have now, so the form's font must be
    // set first for them to take over its family.
    for (QWidget *w : {static_cast<QWidget *>(ui.Memo1), static_cast<QWidget *>(ui.Label1),
                       static_cast<QWidget *>(ui.Button1), static_cast<QWidget *>(ui.Button2)}) {
        QFont big = w->font();
        big.setPixelSize(16);
        w->setFont(big);
    }
    // Tab moves on to the next control instead of typing a tab into the log.
    ui.Memo1->setTabChangesFocus(true);
    IdHTTP1 = std::make_unique<QNetworkAccessManager>();
    move(329, 185);
    // Called once the fonts are set, as the width of a caption depends on them.
    fitCaptions(this);
    connect(ui.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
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
    // The value is used as a prefix: callers append "/soft/...", so the key holds the address
    // without a final slash.
    const QString server = iniValue(m_ownDir + QStringLiteral("/services.ini"), QStringLiteral("update"), QStringLiteral("server"));
    if (server.isEmpty())
        throw UpdateFailure(QStringLiteral("Не задан адрес сервера обновлений: ключ server в разделе [update] файла services.ini"));
    return server;
}

void TForm1::showError(const QString &message)
{
    QMessageBox::critical(this, QStringLiteral("Ошибка"), message);
}

// Runs one job with m_running set. The guard clears the flag on every way out, but only after the
// catch block, so the flag still holds while the message box is open and Button1Click stays
// without effect.
void TForm1::running(const std::function<void()> &body)
{
    m_running = true;
    const auto done = qScopeGuard([this] {
        m_running = false;
        // Carries out the close that closeEvent put off while the job was running.
        if (m_quitAfterRun)
            QApplication::quit();
    });
    try {
        body();
    } catch (const UpdateFailure &failure) {
        // The user has already closed the window in this case, so the failure is not shown.
        if (!m_quitAfterRun)
            showError(failure.text);
    }
}

// Waits in a nested event loop and returns the failure text, empty on success. The caller keeps
// ownership of the reply. Window events are handled meanwhile, so clicks and a close can arrive
// during the wait.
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
    // A reply that is already finished would not emit finished again, and the loop would wait for
    // the time-out.
    if (!reply->isFinished()) {
        // The timer is started once and progress does not restart it, so the limit covers the
        // whole transfer and not a pause in it.
        timer.start(limitMs);
        loop.exec();
    }
    // Reached without a finished reply either by the time-out or because the loop was ended from
    // elsewhere, as when the application quits; timedOut tells the two apart.
    if (!reply->isFinished()) {
        reply->abort();
        const QString host = reply->url().host();
        return timedOut ? QStringLiteral("Ошибка соединения с %1: время ожидания истекло (%2 с)").arg(host).arg(limitMs / 1000)
                        : QStringLiteral("Загрузка прервана");
    }
    return httpFailure(reply);
}

void TForm1::appendLogLine(const QString &line)
{
    // A separate cursor on the document leaves the user's own cursor and selection in the log
    // alone.
    QTextCursor cursor(ui.Memo1->document());
    cursor.movePosition(QTextCursor::End);
    // The break goes before the line, not after it, so the log has no empty last line.
    cursor.insertText(ui.Memo1->document()->isEmpty() ? line : u'\n' + line);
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
    const QString caFile = iniValue(ownDir + QStringLiteral("/services.ini"), QStringLiteral("network"), QStringLiteral("ca_file"));
    // The certificates are added to the default ones, not put in their place. A relative ca_file
    // is looked up in the program's folder.
    if (!caFile.isEmpty())
        tls.addCaCertificates(QFileInfo(caFile).isAbsolute() ? caFile : ownDir + u'/' + caFile);
    request.setSslConfiguration(tls);
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Accept", accept);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // With the manual policy a 3xx answer comes back as it is, and httpFailure reports it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Returns false when the download fails or is empty, and throws only when the target cannot be
// written to begin with. By then the file has been emptied, so after a false result the caller
// finds an empty file and not one from an earlier run.
bool TForm1::DownloadToFile(const QString &address, const QString &fileName)
{
    QFile file(fileName);
    requireWritable(fileName);
    if (!file.open(QIODevice::WriteOnly)) // the file is created (emptied) first; this failure reaches the caller
        throw UpdateFailure(QStringLiteral("Не удалось создать файл %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    file.close();
    try {
        QNetworkAccessManager client; // its own client, without progress events
        // Declared after the client, so it is destroyed first; the client owns its replies and
        // would delete this one otherwise.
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
    running([this] {
        const QString settings = m_ownDir + QStringLiteral("/Setting.ini");
        // Without Setting.ini LocalVersion keeps the value it had.
        if (QFileInfo(settings).isFile())
            LocalVersion = versionNumber(iniValue(settings, QStringLiteral("Url"), QStringLiteral("versiya")));
        const QString versionFile = m_workDir + QStringLiteral("/versiya.txt");
        // The result is not looked at: a failed download leaves the file empty, which is reported
        // below as a missing version.
        DownloadToFile(serverBase() + QStringLiteral("/soft/versiya.txt"), versionFile);

        QFile file(versionFile);
        if (!file.open(QIODevice::ReadOnly))
            throw UpdateFailure(QStringLiteral("Не удалось открыть файл %1: %2").arg(QDir::toNativeSeparators(versionFile), file.errorString()));
        const QByteArray bytes = file.readAll();
        file.close();

        // Line 1 is the version; the rest, the release notes, is written back unchanged.
        const std::optional<VersionFile> version = splitVersionFile(bytes);
        if (!version)
            throw UpdateFailure(QStringLiteral("Файл versiya.txt пуст: сервер обновлений не прислал версию"));
        RemoteVersion = versionNumber(version->version);
        writeWhole(versionFile, version->notes);

        QByteArray notes = version->notes;
        // The file on disk keeps a byte order mark at the start of the notes; only the text for
        // the window loses it.
        if (notes.startsWith(utf8Bom))
            notes.remove(0, 3);
        // The version line, then the notes' lines: no line break after the last one,
        // so the log's first line follows the notes directly.
        ui.Memo1->setPlainText(QStringLiteral("Версия ") + QLocale().toString(RemoteVersion, 'g', QLocale::FloatingPointShortest));
        for (const QString &line : utf8Lines(notes))
            appendLogLine(line);
    });
}

void TForm1::Button1Click()
{
    // Equal versions do nothing, and neither does an older one on the server.
    if (m_running || !(RemoteVersion > LocalVersion))
        return; // one run at a time on the window's client
    // serverBase throws when the address is missing, so it is called inside running, where that is
    // caught.
    running([this] { Check(serverBase() + QStringLiteral("/soft/"), QStringLiteral("filelist.txt")); });
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The job's code is still on the stack below this event, inside awaitReply or processEvents,
    // so the window is only hidden and running() quits at its end.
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
    // A maximum of 0 stands for an unknown size; fetch passes it when the server gives no length.
    ui.ProgressBar1->setMaximum(qint32(workCountMax));
    ui.ProgressBar1->setValue(0);
}

void TForm1::IdHTTP1Work(qint64 workCount)
{
    ui.ProgressBar1->setValue(qint32(workCount));
    // Draws the bar and handles clicks in the middle of a transfer, so a close can reach
    // closeEvent from here.
    QCoreApplication::processEvents();
}

void TForm1::IdHTTP1WorkEnd()
{
    // A transfer of unknown size left the bar without a range, which Qt draws
    // as busy; an idle bar has one.
    if (ui.ProgressBar1->maximum() == 0)
        ui.ProgressBar1->setMaximum(1);
    ui.ProgressBar1->setValue(0);
}

// Gets one address through the window's client with progress shown, and throws on failure. An
// empty body is a valid result here, unlike in DownloadToFile.
QByteArray TForm1::fetch(const QString &address)
{
    QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(IdHTTP1->get(updateRequest(address, m_ownDir)));
    bool begun = false;
    connect(reply.get(), &QNetworkReply::downloadProgress, this, [&](qint64 received, qint64 total) {
        // The total is known only once data arrives, so the first progress signal sets the bar's
        // range. Qt reports an unknown total as -1, which becomes 0.
        if (!begun) {
            begun = true;
            IdHTTP1WorkBegin(total < 0 ? 0 : total);
        }
        IdHTTP1Work(received);
    });
    const QString failure = awaitReply(reply.get());
    // Comes before the throw, so a failed transfer leaves the bar idle too.
    IdHTTP1WorkEnd();
    if (!failure.isEmpty())
        throw UpdateFailure(failure);
    return reply->readAll();
}

void TForm1::Check(const QString &Server, const QString &FList)
{
    // The list itself is fetched once, before the loop; after that each file is fetched and
    // written before the next one starts.
    for (const QString &name : fileListNames(fetch(Server + FList))) {
        ui.Label1->setText(QStringLiteral("Скачиваем файл ") + name);
        ui.Label1->adjustSize(); // the label sizes itself to its text
        // Checked before the request, so a refused name is neither fetched nor written, and the
        // exception ends the run.
        if (!isSafeName(name))
            throw UpdateFailure(QStringLiteral("Имя файла в списке ведёт за пределы папки программы: ") + name);
        const QByteArray body = fetch(Server + name);
        appendLogLine(name + QStringLiteral(" скачан"));
        // Our programs are named *.exe on every platform: a new one runs like the updater itself.
        struct stat self = {};
        // If stat fails the file is treated as ordinary data. The mode counts only for a file that
        // does not exist yet, since writeWhole keeps the bits of an existing one.
        const bool program = name.endsWith(QStringLiteral(".exe"))
            && ::stat(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), &self) == 0;
        writeWhole(m_ownDir + u'/' + name, body, program ? self.st_mode & 07777 : 0666);
    }
    appendLogLine(QStringLiteral("Программа обновлена"));
    ui.Label1->clear();
}
