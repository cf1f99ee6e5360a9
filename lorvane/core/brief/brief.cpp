/*
 * Fills the brief's template, names the file it goes to, and edits two kinds of line lists: the
 * stop phrases and lines to be shuffled. The template passes through ReplaceMarker() once for each
 * marker, and briefPath() checks a title before it hands out a path.
 */
#include "brief/brief.h"

#include "error.h"
#include "settings/folders.h"
#include "text/textfile.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>

QStringList ReplaceMarker(const QStringList &text, const QString &marker, const QStringList &source)
{
    // The source brings a CR LF after its last line too, so a marker alone on its line leaves an
    // empty line behind: "[keys]" with {"a", "b"} becomes "a", "b", "".
    return splitLines(joinLinesCrLf(text).replace(marker, joinLinesCrLf(source)));
}

QStringList fillBrief(const QStringList &templ, const BriefContent &content)
{
    // The order matters: a title containing "[keys]" has that marker filled as well, since
    // "[keys]" comes after "[name]".
    const std::pair<QString, QStringList> markers[] = {
        {QStringLiteral("[word]"), content.wordList},
        {QStringLiteral("[istoznik]"), content.sources},
        {QStringLiteral("[podzagolovok]"), content.plan},
        {QStringLiteral("[koliz]"), {content.textSize}},
        {QStringLiteral("[name]"), {content.title}},
        {QStringLiteral("[keys]"), content.keyPhrases},
        {QStringLiteral("[warning]"), content.requirements},
        {QStringLiteral("[konkurenty]"), content.competitors},
        {QStringLiteral("[vhozhdeniya]"), content.occurrences},
        {QStringLiteral("[meta]"), content.meta},
        {QStringLiteral("[hvosty]"), content.tails},
    };
    QStringList text = templ;
    for (const auto &[marker, source] : markers)
        text = ReplaceMarker(text, marker, source);
    return text;
}

QString briefPath(const QString &title)
{
    const QString name = title + QStringLiteral(".txt");
    const QString path = folders().programFile(QStringLiteral("tz/") + name);
    if (title.contains(u'/') || title == u"." || title == u"..")
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemErrorText(EINVAL)));
    // Its companions take a shortened name when theirs would not fit (see briefDataPath()).
    if (QFile::encodeName(name).size() > longestFileName)
        throw Error(QStringLiteral("Cannot create file \"%1\". %2: at most %3 bytes")
                        .arg(path, systemErrorText(ENAMETOOLONG))
                        .arg(longestFileName));
    return path;
}

QString appendPhrase(const QString &content, const QString &phrase)
{
    QString text = content;
    // An empty file gets the phrase as its first line, not after an empty one.
    if (text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r'))
        text += phrase + QStringLiteral("\r\n");
    else
        text += QStringLiteral("\r\n") + phrase;
    // joinLinesCrLf() ends the last line too, so its two characters come off when the text had no
    // final break: "a" and "b" give "a\r\nb".
    const bool finalBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
    QString result = joinLinesCrLf(splitLines(text));
    if (!finalBreak)
        result.chop(2);
    return result;
}

void shuffleLines(QStringList &lines, quint32 seed)
{
    const qsizetype n = lines.size();
    // With one line the draw below could never find another index and would not end.
    if (n <= 1)
        return;
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < n; ++i) {
        qsizetype r;
        do
            r = qsizetype(random.bounded(quint32(n)));
        while (r == i);
        lines.swapItemsAt(i, r);
    }
}
