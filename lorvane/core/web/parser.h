#pragma once

#include <QString>
#include <QStringList>

// The tag extractor: finds elements by plain string search in XML text.
// Only opening tags written exactly "<tag>" count; values are the raw text
// between the tags, references and markup included.
class TParserXML {
public:
    // The text between the first "<tag>" and the next "</tag>" (or the end).
    static QString ParsXML(const QString &XML, const QString &tag);
    // The values of all elements written "<tag>...</tag>", in order.
    static QStringList ParsXMLArr(const QString &XML, const QString &tag);
};

// Decodes XML character and entity references (&amp; &lt; &gt; &quot; &apos;
// &#N; &#xN;); anything else stays as it is.
QString decodeXmlReferences(const QString &text);
