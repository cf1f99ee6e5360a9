/*
 * Checks one text against one brief and prints the result as lines or JSON. CheckCommand turns the
 * command line into paths and a flag, and runCheck() does the work: it reads the files, runs a
 * TextChecker and derives the exit status from the result.
 */
#include "checkcommand.h"

#include "batch/console.h"
#include "brief/briefdata.h"
#include "check/checkreport.h"
#include "check/textcheck.h"
#include "error.h"
#include "query/analysis.h"
#include "text/documents.h"
#include "text/textfile.h"

#include <QDir>

int runCheck(const QString &textPath, const QString &briefPath, bool json, std::FILE *out)
{
    // Filled completely before anything goes to `out`, so a file that cannot be read leaves no
    // partial report there.
    TextCheck check;
    try {
        BadBytes bad;
        const QList<DocumentLine> lines = readDocumentParagraphs(textPath, &bad);
        // Undecodable bytes are only noted; the check goes on with the text as read.
        if (bad.count > 0)
            printError(badBytesNote(textPath, bad));
        const BriefData brief = readBriefFile(briefPath);
        TextChecker checker(programMorphology());
        check = checker.check(lineTexts(lines).join(u'\n'), brief, readStyleList(), draftOutline(lines));
    } catch (const Error &error) {
        return printError(error.message());
    }
    if (json) {
        writeOut(out, reportJson(check));
    } else {
        for (const QString &line : reportLines(check, QStringLiteral("файл ") + QDir::toNativeSeparators(briefPath)))
            printLine(out, line);
    }
    // A text out of range still gets its full report; only the status tells the difference.
    return check.withinBrief() ? 0 : 1;
}

QList<QCommandLineOption> CheckCommand::options()
{
    return {{QStringLiteral("check"), QStringLiteral("Проверить текст (.txt, .docx, .odt) по ТЗ из --brief."),
             QStringLiteral("TEXT")},
            {QStringLiteral("brief"), QStringLiteral("ТЗ в данных: tz/<название>.json."), QStringLiteral("BRIEF.json")},
            {QStringLiteral("json"), QStringLiteral("Вывести проверку одним объектом JSON.")}};
}

bool CheckCommand::wanted(const QCommandLineParser &parser)
{
    // Any one of the options is enough, so that a lone --brief reaches read() and is told what is
    // missing.
    return parser.isSet(QStringLiteral("check")) || parser.isSet(QStringLiteral("brief"))
           || parser.isSet(QStringLiteral("json"));
}

CheckCommand::Options CheckCommand::read(const QCommandLineParser &parser)
{
    // These belong to other commands, so the parser must know their options too:
    // QCommandLineParser warns about a name it was not given.
    if (parser.isSet(QStringLiteral("force")) || parser.isSet(QStringLiteral("pause")))
        throw UsageError(QStringLiteral("--force и --pause — для --batch и --cluster"));
    if (!parser.isSet(QStringLiteral("check")) || !parser.isSet(QStringLiteral("brief")))
        throw UsageError(QStringLiteral("нужны --check TEXT и --brief BRIEF.json"));
    return {parser.value(QStringLiteral("check")), parser.value(QStringLiteral("brief")),
            parser.isSet(QStringLiteral("json"))};
}

int CheckCommand::run(std::FILE *out) const
{
    return checkedStatus(runCheck(m_options.textFile, m_options.briefFile, m_options.json, out));
}
