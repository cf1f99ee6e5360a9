// The tag extractor: the first line names the tag, the rest is the text.
#include "fuzzinput.h"
#include "web/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(fuzzBytes(data, size));
    const qsizetype split = input.indexOf(u'\n');
    const QString tag = split < 0 ? QStringLiteral("url") : input.left(split);
    const QString xml = split < 0 ? input : input.mid(split + 1);
    const QStringList values = TParserXML::ParsXMLArr(xml, tag);
    if (xml.contains(u'<' + tag + u'>')) {
        if (values.isEmpty() || values.first() != TParserXML::ParsXML(xml, tag))
            __builtin_trap();
    }
    for (const QString &value : values)
        (void)decodeXmlReferences(value);
    return 0;
}
