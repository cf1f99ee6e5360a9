// `lorvane --batch` over a list of queries against local HTTPS services: a
// search answer of 10 results and 30 highlighted words per query, 10 pages of
// about 200 KB each, the built-in headings harvest and the competitor
// analysis. Prints the median time of 20 queries, and the peak memory of the
// program for 20 and for 100 queries.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_batch

#include "httpsserver.h"
#include "testfiles.h"
#include "textpages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Starts the program as a child process and answers its requests from an HttpsServer in this
// process, so waiting for the child must not stop the event loop. main() lays out a program folder
// and a work folder, registers the search answer and the pages, and writes the query lists. It
// then runs the child five times over 20 queries and once over 100. The answers, the lists and the
// current directory must be ready before the first run, because the child starts on them at once.
extern char **environ;

namespace {

// The defaults stand for a run that has not ended. A status of -1 after a run means that the child
// did not exit by itself, for example that a signal ended it.
struct Finished {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// Runs the program to its end while this process's server answers it; the
// peak memory is the kernel's account of the child.
Finished runProgram(const QString &program, const QStringList &args)
{
    // Owns the bytes that argv points into, so it is filled completely first and must live until
    // posix_spawn() has returned.
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString &arg : args)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : storage)
        argv.push_back(arg.data());
    // The null pointer marks the end of the arguments; posix_spawn() is given no count.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the child's standard output, so its own messages do not mix with the figures
    // printed here. Its standard error stays visible.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    // Started before the spawn, so the time of starting the process counts too.
    timer.start();
    pid_t pid = 0;
    // posix_spawn() does not search PATH, so the program has to be given with its path. It returns
    // an error number, and 0 means success.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", argv[0]);
    posix_spawn_file_actions_destroy(&actions);

    Finished finished;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        int status = 0;
        rusage usage{};
        // WNOHANG makes wait4() return 0 while the child still runs, and the loop goes on handling
        // events. Once the child has ended, the call reaps it and gives the usage of this child
        // alone, so the peak of one run does not carry over into the next.
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            finished = {timer.nsecsElapsed() / 1e9, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
            loop.quit();
        }
    });
    // A poll every 2 ms can add about that much to the measured time, which is little against
    // seconds.
    poll.start(2);
    loop.exec();
    return finished;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The child gets folders of its own, so the services file written for this run does not touch
    // the build's program folder.
    QTemporaryDir program, work;
    QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/lorvane"), program.filePath(QStringLiteral("lorvane")));
    QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe"), program.filePath(QStringLiteral("mystem.exe")));
    QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), program.filePath(QStringLiteral("morphology")));
    QDir(program.path()).mkdir(QStringLiteral("tz"));
    for (const char *name : {"tz.txt", "stop.txt", "stop-url.txt", "deletestop.txt"})
        QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/") + QString::fromLatin1(name),
                    work.filePath(QString::fromLatin1(name)));

    HttpsServer server;
    // The endpoint needs server.base(), so the server must exist before the settings are written.
    server.writeServices(program.path(), "[search]\r\nxmlproxy_endpoint=" + server.base().toUtf8()
                                             + "/search/xml\r\nxmlproxy_user=me@example.com\r\nxmlproxy_key=k\r\n");
    const QStringList forms = dictionaryForms(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"));
    QList<QByteArray> pages;
    for (int p = 0; p < 10; ++p)
        pages << textPage(forms, p, 200 * 1024);
    // Query q's results are /q<q>/<p>; its highlighted words are 30 forms of the dictionary.
    QString list;
    // One answer under /search/xml serves all the queries, and its results are the addresses /q/0
    // to /q/9.
    QByteArray answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>";
    for (int p = 0; p < 10; ++p) {
        answer +=
            "<group><doc><url>" + server.base().toUtf8() + "/q/" + QByteArray::number(p) + "</url><passages><passage>";
        // Steps of 101 spread the words over the list: p = 2, w = 1 gives index 7 * 101 = 707, and
        // the last, p = 9, w = 2, gives 2929. The remainder keeps the index inside a shorter list.
        for (int w = 0; w < 3; ++w)
            answer += "<hlword>" + forms[(p * 3 + w) * 101 % forms.size()].toUtf8() + "</hlword> ";
        answer += "</passage></passages></doc></group>";
        server.answer("/q/" + QByteArray::number(p), {pages[p], "text/html; charset=utf-8"});
    }
    server.answer("/search/xml", {answer + "</grouping></results></response></yandexsearch>"});
    for (int q = 0; q < 100; ++q)
        list += QStringLiteral("пластиковые окна %1\n").arg(q);
    // The list ends with a line break, so without SkipEmptyParts an empty 101st query would
    // follow.
    const QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
    writeBytes(work.filePath(QStringLiteral("20.txt")), lines.first(20).join(u'\n').toUtf8().prepend("\xEF\xBB\xBF"));
    writeBytes(work.filePath(QStringLiteral("100.txt")), lines.join(u'\n').toUtf8().prepend("\xEF\xBB\xBF"));
    // The child inherits this directory, which lets the runs below name the lists simply as 20.txt
    // and 100.txt.
    QDir::setCurrent(work.path());

    const QString lorvane = program.filePath(QStringLiteral("lorvane"));
    std::vector<double> times;
    long peak20 = 0;
    for (int run = 0; run < 5; ++run) {
        const Finished finished =
            runProgram(lorvane, {QStringLiteral("--batch"), QStringLiteral("20.txt"), QStringLiteral("--force")});
        if (finished.status != 0)
            qFatal("the batch ended with status %d", finished.status);
        times.push_back(finished.seconds);
        // The highest peak of the five runs is kept, while the time is their median.
        peak20 = std::max(peak20, finished.peakKb);
    }
    std::sort(times.begin(), times.end());
    const Finished hundred =
        runProgram(lorvane, {QStringLiteral("--batch"), QStringLiteral("100.txt"), QStringLiteral("--force")});
    if (hundred.status != 0)
        qFatal("the batch ended with status %d", hundred.status);
    std::printf("Batch of 20 queries (10 pages of 200 KB each, built-in headings, analysis): median %.2f s "
                "(goal: at most 5 s)\n",
                times[times.size() / 2]);
    std::printf("Peak memory: %ld MiB for 20 queries, %ld MiB for 100 queries (%.1f s)\n", peak20 / 1024,
                hundred.peakKb / 1024, hundred.seconds);
    return 0;
}
