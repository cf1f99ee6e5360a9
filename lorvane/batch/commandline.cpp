/*
 * Turns the program's arguments into one checked command and runs it to an exit status.
 * runCommandLine() parses first, answers help and version without touching the folders, then sets
 * the folders up and hands the stored options to the command's class. parseCommandLine() declares
 * the options of the four commands in one parser, applies the shared checks, then lets the chosen
 * class read its own values. Problems travel as a UsageError, which runCommandLine() prints.
 * wantsCommandLine() stands apart and looks only at the raw arguments.
 */
#include "commandline.h"

#include "batch/console.h"

#include <QCoreApplication>
#include <cstring>
#include <optional>

namespace {

// "--pause SECONDS" in milliseconds; nothing when it is no number of seconds from 0 to a day.
std::optional<int> pauseMilliseconds(const QString &value)
{
    bool number = false;
    const double seconds = value.toDouble(&number);
    if (!number || !(seconds >= 0 && seconds <= 86400)) // "nan" reads as a number too
        return std::nullopt;
    // What is below a millisecond is dropped: 1.5 gives 1500, 0.0005 gives 0. The upper bound
    // gives 86400000, which fits an int.
    return int(seconds * 1000);
}

// Every command's options, and those they share.
void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Lorvane: подготовка ТЗ для копирайтера.\n"
                       "Без окон: ТЗ для каждого запроса списка, tz/<запрос>.txt в папке программы;\n"
                       "проверка готового текста по ТЗ; группы ключей по выдаче; фразы Wordstat."));
    parser.addHelpOption();
    parser.addVersionOption();
    QList<QCommandLineOption> options = BatchCommand::options();
    // The positions set the order in the help: --pause goes to index 2, then --deferred to index
    // 3, right after it. The batch list must already hold at least two options, as inserting past
    // the end is not allowed.
    options.insert(2, {QStringLiteral("pause"), QStringLiteral("Ждать между запросами SECONDS секунд."),
                       QStringLiteral("SECONDS")});
    options.insert(3, {QStringLiteral("deferred"),
                       QStringLiteral("Отложенный поиск Yandex Search API (для --batch и --cluster): дешевле, ответы "
                                      "через минуты или часы; прерванный запуск, начатый снова, ничего не "
                                      "отправляет дважды.")});
    options << CheckCommand::options() << ClusterCommand::options() << WordstatCommand::options();
    parser.addOptions(options);
}

// The checks every command shares: no stray word, one command at a time, a pause that is a number.
int sharedPauseMs(const QCommandLineParser &parser)
{
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("лишние аргументы: ") + parser.positionalArguments().join(u' '));
    const int commands = int(parser.isSet(QStringLiteral("batch"))) + int(parser.isSet(QStringLiteral("check")))
                         + int(parser.isSet(QStringLiteral("cluster"))) + int(parser.isSet(QStringLiteral("wordstat")));
    if (commands > 1)
        throw UsageError(QStringLiteral("--batch, --check, --cluster и --wordstat запускаются порознь"));
    if (parser.isSet(QStringLiteral("deferred")) && !parser.isSet(QStringLiteral("batch"))
        && !parser.isSet(QStringLiteral("cluster")))
        throw UsageError(QStringLiteral("--deferred — для --batch FILE и --cluster FILE"));
    const QString pause = QStringLiteral("pause");
    // Without --pause this is 0, so an empty optional can only mean a value that was refused.
    const std::optional<int> pauseMs = parser.isSet(pause) ? pauseMilliseconds(parser.value(pause)) : 0;
    if (!pauseMs)
        throw UsageError(
            QStringLiteral("--pause: нужно число секунд от 0 до 86400, а не «%1»").arg(parser.value(pause)));
    return *pauseMs;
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

CommandLineOptions parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    CommandLineOptions options;
    // parse() only reports a failure, where process() would print and exit by itself; help and
    // version are therefore answered by hand below.
    if (!parser.parse(arguments))
        throw UsageError(parser.errorText());
    // Help and version come before the shared checks, so `--help` with a stray word still prints
    // the help. An unknown option has failed already.
    if (parser.isSet(QStringLiteral("help"))) {
        options.text = parser.helpText();
        return options;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        options.command = CommandLineOptions::Command::Version;
        options.text = QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
        return options;
    }
    const int pauseMs = sharedPauseMs(parser);
    BatchCommand::checkOptions(parser);
    // Wordstat is asked first because it shares --out with the cluster command, whose wanted()
    // answers to any of its own options: tested later, `--wordstat QUERY --out CSV` would be taken
    // for a cluster run.
    if (WordstatCommand::wanted(parser)) {
        options.command = CommandLineOptions::Command::Wordstat;
        options.wordstat = WordstatCommand::read(parser);
    } else if (ClusterCommand::wanted(parser)) {
        options.command = CommandLineOptions::Command::Cluster;
        options.cluster = ClusterCommand::read(parser, pauseMs);
    } else if (CheckCommand::wanted(parser)) {
        options.command = CommandLineOptions::Command::Check;
        options.check = CheckCommand::read(parser);
    } else if (parser.isSet(QStringLiteral("batch"))) {
        options.command = CommandLineOptions::Command::Batch;
        options.batch = BatchCommand::read(parser, pauseMs);
    } else {
        throw UsageError(
            QStringLiteral("нужен --batch FILE, --check TEXT --brief BRIEF.json, --cluster FILE или --wordstat QUERY"));
    }
    return options;
}

int runCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The text of --version is built from these two, so they are set before parsing.
    QCoreApplication::setApplicationName(QStringLiteral("lorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LORVANE_VERSION));
    CommandLineOptions options;
    try {
        options = parseCommandLine(QCoreApplication::arguments());
    } catch (const UsageError &error) {
        return usageError(error.message);
    }
    using Command = CommandLineOptions::Command;
    if (options.command == Command::Help || options.command == Command::Version) {
        writeOut(stdout, options.text.toUtf8());
        return checkedStatus(0);
    }
    // A failure here ends with status 2 and the pointer to the help, but for --batch with status 1
    // and the bare message; the 2 that printError() returns is dropped.
    if (const std::optional<QString> error = setUpFolders()) {
        if (options.command != Command::Batch)
            return usageError(*error);
        printError(*error);
        return 1;
    }
    switch (options.command) {
    case Command::Batch:
        return BatchCommand(options.batch).run(stdout);
    case Command::Check:
        return CheckCommand(options.check).run(stdout);
    case Command::Cluster:
        return ClusterCommand(options.cluster).run();
    case Command::Wordstat:
        return WordstatCommand(options.wordstat).run();
    // Help and Version have returned above, so they never get here.
    default:
        return 2;
    }
}
