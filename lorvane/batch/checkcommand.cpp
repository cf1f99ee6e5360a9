#include "checkcommand.h"

#include "analysis.h"
#include "briefdata.h"
#include "documents.h"
#include "error.h"
#include "textcheck.h"

#include <QDir>

int runCheck(const QString &textPath, const QString &briefPath, bool json, std::FILE *out)
{
    TextCheck check;
    try {
        const QString text = readDocumentLines(textPath).join(u'\n');
        const BriefData brief = readBriefFile(briefPath);
        TextChecker checker(programMorphology());
        check = checker.check(text, brief);
    } catch (const Error &error) {
        std::fprintf(stderr, "lorvane: %s\n", error.message().toUtf8().constData());
        return 2;
    }
    if (json) {
        std::fputs(reportJson(check).constData(), out);
    } else {
        for (const QString &line : reportLines(check, QStringLiteral("файл ") + QDir::toNativeSeparators(briefPath)))
            std::fputs((line + u'\n').toUtf8().constData(), out);
    }
    std::fflush(out);
    return check.withinBrief() ? 0 : 1;
}
