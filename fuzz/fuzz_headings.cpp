// h2-h3.xml: the warning removal, the walk and the stop-phrase clean-up.
#include "error.h"
#include "fuzzinput.h"
#include "harvest.h"
#include "textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    TextEncoding encoding;
    const QString text = decodeText(bytes, &encoding);
    const QString cleaned = joinLinesCrLf(splitLines(text)).remove(serverWarning(QStringLiteral("/var/www/parser/parser.php")),
                                                                    Qt::CaseInsensitive);
    QStringList lines;
    try {
        walkHeadings(loadXmlDocument(encodeText(cleaned, encoding)), {QStringLiteral("u1"), QStringLiteral("u2")}, lines);
    } catch (const Error &) {
        // a broken answer, a complex heading or more sites than URLs end the command
    }
    cleanHeadings(lines, {QStringLiteral("купить"), QString(), QStringLiteral(" ")});
    return 0;
}
