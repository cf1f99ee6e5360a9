// mystem.exe: a morphological analyser with mystem's file interface, on the
// OpenCorpora dictionary in the folder "morphology" beside it.
//
//   mystem.exe [-n] [-e utf-8] [IN [OUT]]
//
// Reads IN (UTF-8, optional byte-order mark; standard input when not named),
// splits it into words (letters and digits, with hyphens inside a word) and
// writes one line per word to OUT (standard output when not named), UTF-8
// without byte-order mark: "word{lemma1|lemma2}" for a word the dictionary
// knows, lemmas in lower case, the likeliest first; "word{lemma?}" for a
// lemma guessed from the word's ending; "word{word??}" for a word it cannot
// analyse.

#include "error.h"
#include "morphology/morphology.h"
#include "text/textfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <variant>

namespace {

struct Options {
    QString input;  // empty: standard input
    QString output; // empty: standard output
};

int fail(const QString &message)
{
    std::fprintf(stderr, "mystem.exe: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// Parses the command line; on a mistake returns the message instead.
std::variant<Options, QString> parseArguments(const QStringList &args)
{
    Options options;
    QStringList files;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"-n")
            continue; // one word a line is the only output form
        if (arg == u"-e") {
            if (++i >= args.size() || args[i].compare(u"utf-8", Qt::CaseInsensitive) != 0)
                return QStringLiteral("only the encoding utf-8 is supported (-e utf-8)");
            continue;
        }
        if (arg.startsWith(u'-') && arg.size() > 1)
            return QStringLiteral("unknown option ") + arg;
        files << arg;
    }
    if (files.size() > 2)
        return QStringLiteral("usage: mystem.exe [-n] [-e utf-8] [IN [OUT]]");
    options.input = files.value(0);
    options.output = files.value(1);
    return options;
}

std::optional<QByteArray> readInput(const QString &path, QString *error)
{
    QFile file(path);
    const bool opened = path.isEmpty() ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

bool writeOutput(const QString &path, const QByteArray &bytes, QString *error)
{
    if (path.isEmpty()) {
        QFile out;
        if (out.open(stdout, QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
            return true;
        *error = QStringLiteral("cannot write to standard output");
        return false;
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush()) {
        out.close();
        if (out.error() == QFile::NoError)
            return true;
    }
    *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto parsed = parseArguments(QCoreApplication::arguments());
    if (const QString *mistake = std::get_if<QString>(&parsed))
        return fail(*mistake);
    const Options options = std::get<Options>(parsed);

    // Never freed: the process ends after one answer, and handing the
    // dictionary's memory back piece by piece would add to every query's wait.
    static const Morphology *morphology = nullptr;
    try {
        morphology = new Morphology(QCoreApplication::applicationDirPath() + QStringLiteral("/morphology"));
    } catch (const Error &error) {
        return fail(error.message());
    }

    QString error;
    const std::optional<QByteArray> input = readInput(options.input, &error);
    if (!input)
        return fail(error);

    QByteArray answer;
    try {
        answer = analyserAnswer(*morphology, decodeUtf8(*input)).toUtf8();
    } catch (const Error &corrupted) {
        return fail(corrupted.message());
    }
    if (!writeOutput(options.output, answer, &error))
        return fail(error);
    return 0;
}
