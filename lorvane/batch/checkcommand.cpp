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
    TextCheck check;
    try {
        BadBytes bad;
        const QString text = readDocumentLines(textPath, &bad).join(u'\n');
        if (bad.count > 0)
            printError(badBytesNote(textPath, bad));
        const BriefData brief = readBriefFile(briefPath);
        TextChecker checker(programMorphology());
        check = checker.check(text, brief, readStyleList());
    } catch (const Error &error) {
        return printError(error.message());
    }
    if (json) {
        writeOut(out, reportJson(check));
    } else {
        for (const QString &line : reportLines(check, QStringLiteral("файл ") + QDir::toNativeSeparators(briefPath)))
            printLine(out, line);
    }
    return check.withinBrief() ? 0 : 1;
}
