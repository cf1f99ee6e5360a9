// h2-h3.xml: the warning removal, the walk and the stop-phrase clean-up.
#include "error.h"
#include "fuzzinput.h"
#include "query/harvest.h"
#include "text/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QByteArray cleaned = withoutServerWarning(bytes, QStringLiteral("/var/www/parser/parser.php"));
    QStringList lines;
    try {
        walkHeadings(loadXmlDocument(cleaned), {QStringLiteral("u1"), QStringLiteral("u2")}, lines);
    } catch (const Error &) {
        // a broken answer, a complex heading or more sites than URLs end the command
    }
    cleanHeadings(lines, {QStringLiteral("купить"), QString(), QStringLiteral(" ")});
    return 0;
}
