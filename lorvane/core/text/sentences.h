#pragma once

#include <QList>
#include <QStringView>

// A stretch of a text, in UTF-16 code units.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    bool operator==(const TextSpan &) const = default;
};

// The sentences of a Russian text, each from its first character that is no
// white space to its end mark and the quotes or brackets that close it. A
// sentence ends at a line end, at "!", "?", "…" or "..." (a run of them is
// one end), and at a full stop, unless:
//   - a letter or digit follows it at once ("3.5", "site.ru", "т.е.");
//   - it closes an initial, one capital letter ("А. С. Пушкин");
//   - it closes an abbreviation that stands inside sentences ("г.", "ул.",
//     "им.", "см.", "т. е.", "т. к.", "руб.", "тыс.", "напр." ...);
//   - the next word begins with a small letter ("и т. д. и т. п." goes on;
//     "и т. д. Потом" ends).
// A stretch without a word (a dash, "***") is no sentence.
QList<TextSpan> sentencesOf(QStringView text);

// The paragraphs of a text: its lines that hold a word.
QList<TextSpan> paragraphsOf(QStringView text);
