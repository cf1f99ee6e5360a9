// The text check: a full recheck of a 20,000-character text against a
// 60-word brief (what the window does after a pause in typing), and opening
// a 200-page .docx. Prints the medians.
// Run from the build folder: bench/bench_textcheck

#include "brief/textcheck.h"
#include "morphology/morphology.h"
#include "query/analysis.h"
#include "text/documents.h"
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Paragraphs of words drawn as real text draws them: the n-th most frequent about 1/n as often.
QStringList paragraphs(const QStringList &forms, qsizetype characters)
{
    std::vector<double> weights;
    for (int rank = 1; rank <= 3000; ++rank)
        weights.push_back(1.0 / rank);
    std::discrete_distribution<int> rankOf(weights.begin(), weights.end());
    std::mt19937 random(7);
    QStringList lines;
    QString line;
    qsizetype total = 0;
    while (total < characters) {
        const QString word = forms[(rankOf(random) * 37) % forms.size()];
        line += word + (line.size() > 400 ? QStringLiteral(".") : QStringLiteral(" "));
        total += word.size() + 1;
        if (line.size() > 400) {
            lines << line;
            line.clear();
        }
    }
    lines << line;
    return lines;
}

QString xmlEscaped(QString text)
{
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
    for (int i = 0; i < 60; ++i)
        brief.words << BriefWord{morphology.lemmas(forms[(i * 37) % forms.size()]).value(0).text, 1 + i % 9, 5};
    for (int i = 0; i < 5; ++i)
        brief.keys << forms[(i * 37) % forms.size()] + u' ' + forms[((i + 1) * 37) % forms.size()];
    for (int i = 0; i < 10; ++i)
        brief.plan << forms[(i * 101) % forms.size()];

    std::vector<double> rechecks;
    TextChecker checker(morphology);
    int score = 0;
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer timer;
        timer.start();
        score = checker.check(text, brief).score;
        rechecks.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("Recheck of %lld characters against a 60-word brief: median %.1f ms, first %.1f ms (goal: at most 30 ms; "
                "score %d)\n",
                qlonglong(charactersWithoutSpaces(text)), median(rechecks), rechecks.front(), score);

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
