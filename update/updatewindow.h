#pragma once

// The updater's window, TForm1 ("Обновление программы Lorvane").

#include "versionfile.h"

#include <QNetworkAccessManager>
#include <QWidget>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace Ui {
class TForm1;
}
class QFile;
struct SignedFile;
class QNetworkReply;

// The updater's window: shows the published version and its release notes,
// and downloads the listed program files into the updater's own folder.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // ownDir: the folder of the updater's program file; workDir: the current
    // folder. publisherKey: the publisher's Ed25519 public key built into the
    // program; with one, only an update the publisher signed is installed.
    // builtRelease: the release this updater was built as, the least the
    // installed version can be.
    TForm1(const QString &ownDir, const QString &workDir, const QByteArray &publisherKey,
           const Version &builtRelease = Version());
    ~TForm1() override;

    Version LocalVersion;
    Version RemoteVersion;

    // The start sequence, run once as the window opens; the window stays
    // responsive while it waits for the server.
    void FormCreate();
    // Releases the window's HTTP client.
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    // The download run: fetches Server + FList, then every listed file.
    void Check(const QString &Server, const QString &FList);
    // The same for a signed update: the signed manifest is checked first, every
    // file against it, and the files are put in place only when all are right.
    void CheckSigned(const QString &Server, const QString &FList);
    // Fetches an address into a local file with a client of its own; false on
    // any failure of the request or when nothing arrived. The failure, if
    // there was one, is left in downloadFailure().
    bool DownloadToFile(const QString &address, const QString &fileName);
    QString downloadFailure() const { return m_downloadFailure; }

    void IdHTTP1WorkBegin(qint64 workCountMax);
    void IdHTTP1Work(qint64 workCount);
    void IdHTTP1WorkEnd();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Shows a failure in an error box (tests record it instead).
    virtual void showError(const QString &message);

private:
    QString serverBase() const;
    // The installed version: the highest of the release built in, Setting.ini's
    // versiya and, with a key, the signed manifest of the last update installed.
    Version installedVersion() const;
    // Reads a reply as it arrives, handing each piece to `take`; fails with
    // ResponseTooLong (and stops the transfer) beyond `limit` bytes.
    void receive(QNetworkReply *reply, qint64 limit, const std::function<void(const QByteArray &)> &take);
    // GET with the window's client (cookies kept, progress shown), the body
    // handed to `take` as it arrives; fails with ResponseTooLong beyond `limit` bytes.
    void fetch(const QString &address, qint64 limit, const std::function<void(const QByteArray &)> &take);
    // A text file of the release (versiya.txt, filelist.txt, the manifest), into memory.
    QByteArray fetchText(const QString &address);
    // Fetches a program file into a staged file, at most `limit` bytes; its
    // SHA-256 in hex. A failed write names the listed name.
    QByteArray fetchToFile(const QString &address, qint64 limit, QFile &file, const QString &name);
    // Fetches a signed file into its staged file and checks it against its signed size and hash.
    void fetchSigned(const QString &Server, const SignedFile &signed_, QFile &file);
    // The signed release notes of the published release, shown at start by the updater with a key.
    QStringList signedNotes(const QString &Server);
    // Runs a step that waits for the server: failures end it and are shown;
    // a close asked for meanwhile ends the program once it is done.
    void running(const std::function<void()> &body);
    // Waits for a reply, at most the transfer time-out of services.ini;
    // returns the failure's message, empty when the reply succeeded.
    QString awaitReply(QNetworkReply *reply);
    // Appends a line to the log after its last line.
    void appendLogLine(const QString &line);

    // Names the step of a run in Label1.
    void showStep(const QString &text);
    // Fetches a file the signed run needs; a failure names it.
    QByteArray fetchNeeded(const QString &Server, const QString &name);
    // Our programs are named *.exe on every platform: a new one gets the
    // updater's own permission bits, so it runs as the updater does.
    mode_t newFileMode(const QString &name) const;

    std::unique_ptr<Ui::TForm1> ui;
    QString m_ownDir;
    QString m_workDir;
    QByteArray m_publisherKey;
    Version m_builtRelease;
    QString m_publishedVersion; // line 1 of the version file, as written
    QString m_downloadFailure;
    std::unique_ptr<QNetworkAccessManager> IdHTTP1;
    bool m_running = false;
    bool m_quitAfterRun = false;
};
