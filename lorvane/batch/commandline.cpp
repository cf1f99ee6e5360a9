#include "commandline.h"

#include "batch/batchrun.h"
#include "batch/checkcommand.h"
#include "batch/clustercommand.h"
#include "batch/console.h"
#include "error.h"
#include "settings/folders.h"
#include "text/wholenumber.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

int usageError(const QString &message)
{
    printError(message);
    printLine(stderr, QStringLiteral("Справка: lorvane --help"));
    return 2;
}

// Ctrl+C writes a byte into a pipe, which the event loop hears: the signal
// handler itself does nothing that is unsafe in it.
int interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptPipe[1], &byte, 1);
}

bool listenForInterrupt()
{
    if (::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0;
}

// "--pause SECONDS" in milliseconds; nothing when it is no number of seconds from 0 to a day.
std::optional<int> pauseMilliseconds(const QString &value)
{
    bool number = false;
    const double seconds = value.toDouble(&number);
    if (!number || !(seconds >= 0 && seconds <= 86400)) // "nan" reads as a number too
        return std::nullopt;
    return int(seconds * 1000);
}

// Runs the command with Ctrl+C heard as `interrupted`, so the command can come to a clean end.
int withInterrupt(const std::function<void()> &interrupted, const std::function<int()> &command)
{
    if (!listenForInterrupt())
        return usageError(QStringLiteral("Ctrl+C нельзя перехватить: ") + QString::fromLocal8Bit(std::strerror(errno)));
    QSocketNotifier notifier(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, interrupted);
    return command();
}

// The program's folders; the reason when they cannot be made.
std::optional<QString> setUpFolders()
{
    try {
        folders() = startFolders(QCoreApplication::applicationDirPath(), QDir::currentPath());
        return std::nullopt;
    } catch (const Error &error) {
        return error.message();
    }
}

} // namespace

bool wantsCommandLine(int argc, char *argv[])
{
    // Every long option is the command line's (Qt's own window options take one dash).
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0 || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "-v") == 0)
            return true;
    }
    return false;
}

int runCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LORVANE_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lorvane: подготовка ТЗ для копирайтера.\n"
                       "Без окон: ТЗ для каждого запроса списка, tz/<запрос>.txt в папке программы;\n"
                       "проверка готового текста по ТЗ; группы ключей по выдаче."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption batch(QStringLiteral("batch"),
                                   QStringLiteral("Сделать ТЗ для каждого запроса из файла (запрос в строке)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Переделать ТЗ, которые уже есть."));
    const QCommandLineOption pause(QStringLiteral("pause"), QStringLiteral("Ждать между запросами SECONDS секунд."),
                                   QStringLiteral("SECONDS"));
    const QCommandLineOption terms(QStringLiteral("terms"),
                                   QStringLiteral("Добавить в слова ТЗ первые N слов конкурентов (0: не добавлять)."),
                                   QStringLiteral("N"));
    const QCommandLineOption plan(QStringLiteral("plan"),
                                  QStringLiteral("План ТЗ: themes — темы и вопросы заголовков с двух сайтов и больше."),
                                  QStringLiteral("themes"));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Проверить текст (.txt, .docx, .odt) по ТЗ из --brief."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption brief(QStringLiteral("brief"), QStringLiteral("ТЗ в данных: tz/<название>.json."),
                                   QStringLiteral("BRIEF.json"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Вывести проверку одним объектом JSON."));
    const QCommandLineOption cluster(
        QStringLiteral("cluster"),
        QStringLiteral("Разбить ключи из файла (ключ[;частотность] в строке) на группы по выдаче."),
        QStringLiteral("FILE"));
    const QCommandLineOption method(QStringLiteral("method"),
                                    QStringLiteral("Метод: soft (мягкая, так по умолчанию) или hard."),
                                    QStringLiteral("hard|soft"));
    const QCommandLineOption shared(QStringLiteral("shared"), QStringLiteral("Общих адресов в топ-10, от 2 до 9 (4)."),
                                    QStringLiteral("N"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Куда записать CSV групп (clusters.csv; - : на экран)."),
                                 QStringLiteral("CSV"));
    parser.addOptions({batch, force, pause, terms, plan, check, brief, json, cluster, method, shared, out});
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("лишние аргументы: ") + parser.positionalArguments().join(u' '));
    const int commands = int(parser.isSet(batch)) + int(parser.isSet(check)) + int(parser.isSet(cluster));
    if (commands > 1)
        return usageError(QStringLiteral("--batch, --check и --cluster запускаются порознь"));
    const std::optional<int> pauseMs = parser.isSet(pause) ? pauseMilliseconds(parser.value(pause)) : 0;
    if (!pauseMs)
        return usageError(
            QStringLiteral("--pause: нужно число секунд от 0 до 86400, а не «%1»").arg(parser.value(pause)));
    if (parser.isSet(terms) && !parser.isSet(batch))
        return usageError(QStringLiteral("--terms — для --batch FILE"));
    if (parser.isSet(plan) && !parser.isSet(batch))
        return usageError(QStringLiteral("--plan — для --batch FILE"));
    if (parser.isSet(plan) && parser.value(plan) != u"themes")
        return usageError(QStringLiteral("--plan: themes, а не «%1»").arg(parser.value(plan)));
    const std::optional<int> termCount = parser.isSet(terms) ? parseWholeNumber(parser.value(terms)) : 0;
    if (!termCount || *termCount < 0)
        return usageError(QStringLiteral("--terms: нужно целое число от 0, а не «%1»").arg(parser.value(terms)));
    if (parser.isSet(cluster) || parser.isSet(method) || parser.isSet(shared) || parser.isSet(out)) {
        if (!parser.isSet(cluster) || parser.isSet(force))
            return usageError(QStringLiteral("--method, --shared и --out — для --cluster FILE"));
        ClusterOptions options;
        options.keysFile = parser.value(cluster);
        options.pauseMs = *pauseMs;
        if (parser.isSet(method)) {
            const QString name = parser.value(method);
            if (name != u"soft" && name != u"hard")
                return usageError(QStringLiteral("--method: soft или hard, а не «%1»").arg(name));
            options.method = name == u"hard" ? ClusterMethod::Hard : ClusterMethod::Soft;
        }
        if (parser.isSet(shared)) {
            bool number = false;
            options.shared = parser.value(shared).toInt(&number);
            if (!number || options.shared < fewestShared || options.shared > mostShared)
                return usageError(QStringLiteral("--shared: число от %1 до %2, а не «%3»")
                                      .arg(fewestShared)
                                      .arg(mostShared)
                                      .arg(parser.value(shared)));
        }
        if (parser.isSet(out))
            options.out = parser.value(out);
        if (const std::optional<QString> error = setUpFolders())
            return usageError(*error);
        bool interrupted = false;
        return checkedStatus(
            withInterrupt([&interrupted] { interrupted = true; },
                          [&] { return runCluster(options, [&interrupted] { return interrupted; }); }));
    }
    if (parser.isSet(check) || parser.isSet(brief) || parser.isSet(json)) {
        if (parser.isSet(force) || parser.isSet(pause))
            return usageError(QStringLiteral("--force и --pause — для --batch и --cluster"));
        if (!parser.isSet(check) || !parser.isSet(brief))
            return usageError(QStringLiteral("нужны --check TEXT и --brief BRIEF.json"));
        if (const std::optional<QString> error = setUpFolders())
            return usageError(*error);
        return checkedStatus(runCheck(parser.value(check), parser.value(brief), parser.isSet(json), stdout));
    }
    if (!parser.isSet(batch))
        return usageError(QStringLiteral("нужен --batch FILE, --check TEXT --brief BRIEF.json или --cluster FILE"));

    BatchOptions options;
    options.force = parser.isSet(force);
    options.pauseMs = *pauseMs;
    options.brief.terms = *termCount;
    options.brief.planFromThemes = parser.isSet(plan);

    QList<BatchQuery> queries;
    try {
        queries = readQueries(parser.value(batch));
    } catch (const Error &error) {
        return usageError(error.message());
    }

    if (const std::optional<QString> error = setUpFolders()) {
        printError(*error);
        return 1;
    }

    BatchRun run(options, stdout, ::isatty(STDOUT_FILENO) == 1);
    return checkedStatus(withInterrupt([&run] { run.interrupt(); }, [&] { return run.run(queries); }));
}
