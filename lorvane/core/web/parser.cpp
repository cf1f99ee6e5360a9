#include "web/parser.h"

#include <QHash>

namespace {

// ParsXML on the text from position `from` on.
QString valueFrom(const QString &xml, qsizetype from, const QString &open, const QString &close)
{
    const qsizetype start = xml.indexOf(open, from) + open.size();
    const qsizetype end = xml.indexOf(close, start);
    return end < 0 ? xml.mid(start) : xml.mid(start, end - start);
}

} // namespace

QString TParserXML::ParsXML(const QString &XML, const QString &tag)
{
    return valueFrom(XML, 0, u'<' + tag + u'>', QStringLiteral("</") + tag + u'>');
}

QStringList TParserXML::ParsXMLArr(const QString &XML, const QString &tag)
{
    const QString open = u'<' + tag + u'>';
    const QString close = QStringLiteral("</") + tag + u'>';
    QStringList values;
    // The scan keeps a position instead of cutting the text: cutting up to and
    // including the "<" of the first closing tag is the same as moving past it.
    qsizetype from = 0;
    while (XML.indexOf(open, from) >= 0) {
        values << valueFrom(XML, from, open, close);
        const qsizetype closeAt = XML.indexOf(close, from);
        if (closeAt < 0)
            break; // an opening tag with no closing tag after it ends the scan
        from = closeAt + 1;
    }
    return values;
}

QString decodeXmlReferences(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype semicolon = text[i] == u'&' ? text.indexOf(u';', i) : -1;
        if (semicolon < 0) {
            out += text[i++];
            continue;
        }
        const QString name = text.mid(i + 1, semicolon - i - 1);
        static const QHash<QString, QChar> named{{QStringLiteral("amp"), u'&'},
                                                 {QStringLiteral("lt"), u'<'},
                                                 {QStringLiteral("gt"), u'>'},
                                                 {QStringLiteral("quot"), u'"'},
                                                 {QStringLiteral("apos"), u'\''}};
        bool ok = false;
        uint code = 0;
        if (name.startsWith(u"#x") || name.startsWith(u"#X"))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#'))
            code = name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        } else if (named.contains(name)) {
            out += named.value(name);
        } else {
            out += text[i++];
            continue;
        }
        i = semicolon + 1;
    }
    return out;
}
