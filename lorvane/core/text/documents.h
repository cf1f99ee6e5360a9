#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct BadBytes;

// The text of a document a writer hands in, a paragraph a line:
// - .txt: decoded as decodeUserText() says (a few bad bytes in UTF-8 are told in `bad`);
// - .docx (Office Open XML) and .odt (OpenDocument): the paragraphs and
//   headings of the body, read from the zip with the XML reader, as Word and
//   LibreOffice show them with tracked changes accepted and comments hidden:
//   a text box once, a moved stretch at its new place, no deleted or hidden
//   text (a hidden style, paragraph or section of LibreOffice's among it), no
//   comment, footnote or endnote, no generated list number, a non-breaking
//   hyphen as "-"; Word's soft breaks and tabs as spaces; Strict Open XML as
//   the usual one.
// Fails with a clear message for a file that cannot be read, is damaged, or
// is of another kind (by its name or content: only .txt, .docx and .odt are read).
// `bad`: the bytes of a .txt read as UTF-8 that did not fit it (see decodeUserText()).
QStringList readDocumentLines(const QString &path, BadBytes *bad = nullptr);

// The same from the file's bytes; `path` gives the kind by its ending and names the file in messages.
QStringList documentLines(const QByteArray &bytes, const QString &path, BadBytes *bad = nullptr);

// What a line of a document is by its paragraph's style: the title (Word's
// "Title" style, LibreOffice's "Title"), a heading of level 1 to 3 ("heading
// 1"…, text:h by its outline level), or text (a deeper heading too). A .txt
// has no styles: every line is text.
enum class LineKind { Text, Title, Heading1, Heading2, Heading3 };
struct DocumentLine {
    QString text;
    LineKind kind = LineKind::Text;
};
QList<DocumentLine> documentParagraphs(const QByteArray &bytes, const QString &path, BadBytes *bad = nullptr);
QList<DocumentLine> readDocumentParagraphs(const QString &path, BadBytes *bad = nullptr);
// The lines' texts; and the lines of a text without styles, every one text.
QStringList lineTexts(const QList<DocumentLine> &lines);
QList<DocumentLine> unstyledLines(const QStringList &texts);
