// The text check: a full recheck of a 20,000-character text against a brief
// of 60 words, 20 keys and 10 pages' shingles with a 300-entry style list
// (what the window does after a pause in typing), the same of a 1 MB text,
// and opening a 200-page .docx. Prints the medians.
// Run from the build folder: bench/bench_textcheck

#include "check/textcheck.h"
#include "morphology/morphology.h"
#include "query/analysis.h"
#include "text/documents.h"
#include "text/shingles.h"
#include "text/words.h"
#include "textpages.h"
#include "web/maintext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>
#include <zip.h>

namespace {

const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

// Sorts its own copy, so the caller's times keep the order of the runs. With an even count it
// gives the upper of the two middle values; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Paragraphs of words drawn as real text draws them: the n-th most frequent
// about 1/n as often. Other seeds give other texts of the same words.
QStringList paragraphs(const QStringList &forms, qsizetype characters, quint32 seed = 7)
{
    std::vector<double> weights;
    for (int rank = 1; rank <= 3000; ++rank)
        weights.push_back(1.0 / rank);
    // Draws 0 to 2999, one less than the rank: 0 comes twice as often as 1 and three times as
    // often as 2.
    std::discrete_distribution<int> rankOf(weights.begin(), weights.end());
    std::mt19937 random(seed);
    QStringList lines;
    QString line;
    qsizetype total = 0;
    while (total < characters) {
        // The step of 37 spreads the ranks over the dictionary: a draw of 2 takes forms[74], and
        // the modulo wraps past the end. An empty list would mean a division by zero.
        const QString word = forms[(rankOf(random) * 37) % forms.size()];
        line += word + (line.size() > 400 ? QStringLiteral(".") : QStringLiteral(" "));
        // Counts the separator too, so the limit is for text with its spaces. Newlines added by a
        // later join come on top.
        total += word.size() + 1;
        if (line.size() > 400) {
            lines << line;
            line.clear();
        }
    }
    // The unfinished line goes in as well, so the result holds at least one line, even for a limit
    // of 0. It is empty if the last word has just completed a line.
    lines << line;
    return lines;
}

QString xmlEscaped(QString text)
{
    // The ampersand has to go first: the other way round, a "<" would end up as "&amp;lt;".
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
}

void writeDocx(const QString &path, const QStringList &lines)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (const QString &line : lines)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + xmlEscaped(line).toUtf8() + "</w:t></w:r></w:p>";
    body += "</w:body></w:document>";
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor frees it
    // and reads it only in zip_close, so body must stay unchanged until then.
    zip_source_t *source = zip_source_buffer(zip, body.constData(), zip_uint64_t(body.size()), 0);
    zip_file_add(zip, "word/document.xml", source, ZIP_FL_ENC_UTF_8);
    if (zip_close(zip) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList forms = dictionaryForms(dictionary);
    const Morphology morphology(dictionary);
    const QString text = paragraphs(forms, 23000).join(u'\n');

    BriefData brief;
    brief.size = 20000;
    // The same step of 37 as in paragraphs(), so these are the lemmas of the 60 forms drawn there
    // most often, and the brief's words do occur in the text. The second field runs from 1 to 9.
    for (int i = 0; i < 60; ++i)
        brief.words << BriefWord{morphology.lemmas(forms[(i * 37) % forms.size()]).value(0).text, 1 + i % 9, 5};
    // Pairs of forms with neighbouring ranks: the first key is forms[0] and forms[37], the second
    // forms[37] and forms[74].
    for (int i = 0; i < 20; ++i)
        brief.keys << forms[(i * 37) % forms.size()] + u' ' + forms[((i + 1) * 37) % forms.size()];
    for (int i = 0; i < 10; ++i)
        brief.plan << forms[(i * 101) % forms.size()];
    // Ten pages of the same words, and the text copying a stretch of the first.
    for (quint32 page = 0; page < 10; ++page) {
        // Seeds 100 to 109 differ from the 7 of the checked text, so the pages share its
        // vocabulary but not its word order.
        const QStringList words = analyserWords(paragraphs(forms, 20000, 100 + page).join(u' '));
        brief.pages.append({QStringLiteral("https://page%1.example/").arg(page), shingleSet(words)});
    }
    // Seed 100 repeats the draws of page 0 from the start, so this paragraph is that page's first,
    // word for word. A limit of 2,000 is enough to complete it, as a line closes soon after 400
    // characters.
    const QString copying = text + u'\n' + paragraphs(forms, 2000, 100).first();
    QStringList style;
    // Entries 0, 3, 6 and so on are phrases of two words: 100 phrases and 200 single words.
    for (int i = 0; i < 300; ++i)
        style << (i % 3 ? forms[(i * 53) % forms.size()]
                        : forms[(i * 53) % forms.size()] + u' ' + forms[(i * 59) % forms.size()]);

    // One checker serves both texts and all their runs, so whatever it keeps from one check is
    // there for the next.
    TextChecker checker(morphology);
    const auto recheck = [&](const QString &written, int runs) {
        std::vector<double> times;
        TextCheck check;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            check = checker.check(written, brief, style);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        // The times are in the order of the runs, so front() is the first one, and the check is
        // that of the last run.
        return std::make_pair(times, check);
    };
    const auto [rechecks, check] = recheck(copying, 21);
    std::printf("Recheck of %lld characters against 60 words, 20 keys, 10 pages' shingles and 300 style entries: "
                "median %.1f ms, first %.1f ms (goal: at most 30 ms; score %d, unique %d %%, %lld marks)\n",
                qlonglong(charactersWithoutSpaces(copying)), median(rechecks), rechecks.front(), check.score,
                check.uniqueness->percent, qlonglong(check.marks.size()));
    const QString large = paragraphs(forms, 1024 * 1024 / 2, 9).join(u'\n'); // about 1 MB in UTF-8
    const auto [largeChecks, largeCheck] = recheck(large, 5);
    std::printf("Recheck of %lld characters (%lld KB in UTF-8): median %.0f ms (goal: at most 1000 ms)\n",
                qlonglong(charactersWithoutSpaces(large)), qlonglong(large.toUtf8().size() / 1024),
                median(largeChecks));

    // Removes itself and the .docx when main returns, so it has to outlive the reads below.
    QTemporaryDir folder;
    const QString docx = folder.filePath(QStringLiteral("200 pages.docx"));
    const QStringList pages = paragraphs(forms, 200 * 1800); // a page of 1,800 characters
    writeDocx(docx, pages);
    std::vector<double> opens;
    qsizetype lines = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        lines = readDocumentLines(docx).size();
        opens.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("Opening a 200-page .docx (%lld paragraphs, %lld KB): median %.1f ms\n", qlonglong(lines),
                qlonglong(QFile(docx).size() / 1024), median(opens));
    return 0;
}
