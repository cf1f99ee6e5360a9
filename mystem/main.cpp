// mystem.exe: a morphological analyser with mystem's file interface, built on
// hunspell and its Russian dictionary.
//
//   mystem.exe [-n] [-e utf-8] [IN [OUT]]
//
// Reads IN (UTF-8, optional byte-order mark; standard input when not named),
// splits it into words (letters and digits, with hyphens inside a word) and
// writes one line per word to OUT (standard output when not named), UTF-8
// without byte-order mark: "word{lemma1|lemma2}" for a word the dictionary
// knows, lemmas in lower case, the dictionary's likeliest first, or
// "word{word??}" for one it does not know.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <hunspell/hunspell.hxx>
#include <cstdio>
#include <memory>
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

// The standard hunspell folders, or those of $DICPATH when it is set.
std::optional<QString> findDictionary(QString *searched)
{
    QStringList dirs;
    if (qEnvironmentVariableIsSet("DICPATH"))
        dirs = qEnvironmentVariable("DICPATH").split(u':', Qt::SkipEmptyParts);
    else
        dirs = {u"/usr/share/hunspell"_qs, u"/usr/share/myspell"_qs, u"/usr/share/myspell/dicts"_qs,
                u"/usr/local/share/hunspell"_qs};
    *searched = dirs.join(u", "_qs);
    for (const QString &dir : dirs) {
        const QString base = QDir(dir).filePath(u"ru_RU"_qs);
        if (QFileInfo(base + u".aff"_qs).isFile() && QFileInfo(base + u".dic"_qs).isFile())
            return base;
    }
    return std::nullopt;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing;
}

// Words: runs of letters and digits; a hyphen between two such runs joins them.
QStringList splitIntoWords(const QString &text)
{
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && (isWordChar(text[i]) || (text[i] == u'-' && i + 1 < n && isWordChar(text[i + 1])
                                                  && i > start)))
            ++i;
        words << text.mid(start, i - start);
    }
    return words;
}

class Analyser {
public:
    explicit Analyser(const QString &dictionaryBase)
        : m_hunspell(QFile::encodeName(dictionaryBase + u".aff"_qs).constData(),
                     QFile::encodeName(dictionaryBase + u".dic"_qs).constData())
    {
    }

    // "word{lemma1|lemma2}" or "word{word??}". Results are kept per word: texts repeat words a lot.
    QString analyse(const QString &word)
    {
        auto cached = m_cache.constFind(word);
        if (cached != m_cache.constEnd())
            return *cached;
        QStringList lemmas;
        for (const std::string &stem : m_hunspell.stem(word.toStdString())) {
            const QString lemma = QString::fromStdString(stem).toLower();
            if (!lemmas.contains(lemma))
                lemmas << lemma;
        }
        const QString line = word + u'{' + (lemmas.isEmpty() ? word.toLower() + u"??"_qs : lemmas.join(u'|')) + u'}';
        m_cache.insert(word, line);
        return line;
    }

private:
    Hunspell m_hunspell;
    QHash<QString, QString> m_cache;
};

std::optional<QByteArray> readInput(const QString &path, QString *error)
{
    QFile file(path);
    const bool opened = path.isEmpty() ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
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

    QString searched;
    const std::optional<QString> dictionary = findDictionary(&searched);
    if (!dictionary)
        return fail(QStringLiteral("the Russian hunspell dictionary (ru_RU.aff, ru_RU.dic) was not found in: ") + searched);

    QString error;
    const std::optional<QByteArray> input = readInput(options.input, &error);
    if (!input)
        return fail(error);

    Analyser analyser(*dictionary);
    QString result;
    for (const QString &word : splitIntoWords(QString::fromUtf8(*input)))
        result += analyser.analyse(word) + u'\n';
    if (!writeOutput(options.output, result.toUtf8(), &error))
        return fail(error);
    return 0;
}
