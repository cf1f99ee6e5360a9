#pragma once

// The updater's window, TForm1 ("Обновление программы Lorvane").

#include <QNetworkAccessManager>
#include <QWidget>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace Ui {
class TForm1;
}
class QNetworkReply;

// The updater's window: shows the published version and its release notes,
// and downloads the listed program files into the updater's own folder.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // ownDir: the folder of the updater's program file; workDir: the current
    // folder. publisherKey: the publisher's Ed25519 public key built into the
    // program; with one, only an update the publisher signed is installed.
    TForm1(const QString &ownDir, const QString &workDir, const QByteArray &publisherKey);
    ~TForm1() override;

    double LocalVersion = 0;
    double RemoteVersion = 0;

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
    // any failure of the request or when nothing arrived.
    bool DownloadToFile(const QString &address, const QString &fileName);

    void IdHTTP1WorkBegin(qint64 workCountMax);
    void IdHTTP1Work(qint64 workCount);
    void IdHTTP1WorkEnd();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Shows a failure in an error box (tests record it instead).
    virtual void showError(const QString &message);

private:
    QString serverBase() const;
    // GET with the window's client (cookies kept, progress shown), into memory.
    QByteArray fetch(const QString &address);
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
    QString m_publishedVersion; // line 1 of the version file, as written
    std::unique_ptr<QNetworkAccessManager> IdHTTP1;
    bool m_running = false;
    bool m_quitAfterRun = false;
};
