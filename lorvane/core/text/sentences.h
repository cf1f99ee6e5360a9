#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// A stretch of a text, in UTF-16 code units.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    bool operator==(const TextSpan &) const = default;
};

// The abbreviations a full stop closes, of two kinds: those that stand
// before a number or a name ("ул.", "д.", "рис.", "им.") end no sentence;
// those that end a number phrase ("руб.", "тыс.", "шт.", "и т. д.") end one
// when the next word begins with a capital letter. An abbreviation of both
// kinds ("г.", "см.", "м.", "в.", "ч.") ends a number phrase after a number
// ("2005 г. Замер") and stands before a name otherwise ("г. Москва").
class Abbreviations {
public:
    // Lines of sokrashcheniya.txt: an abbreviation with its full stop, a tab,
    // then "перед" (before a number or a name) or "после" (ends a number
    // phrase); "т. д." is "д." after "т."; a line beginning with "#" says how
    // the list is written.
    static Abbreviations fromLines(const QStringList &lines);
    // The list the program is shipped with, for a working folder without one.
    static const Abbreviations &builtIn();

    bool before(QStringView word) const;
    // Whether the word, after `previous` (the word before it, or a number), ends a number phrase.
    bool endsPhrase(QStringView word, QStringView previous, bool afterNumber) const;

private:
    QSet<QString> m_before;
    QSet<QString> m_after;       // words alone
    QSet<QString> m_afterWord;   // "т д": a word after the one before it
    QSet<QString> m_afterNumber; // both kinds: after a number, it ends a number phrase
};

// The sentences of a Russian text, each from its first character that is no
// white space to its end mark and the quotes or brackets that close it. A
// sentence ends at a line end, at "!", "?", "…" or "..." (a run of them is
// one end), and at a full stop, unless:
//   - a letter or digit follows it at once ("3.5", "site.ru", "т.е.");
//   - it closes an initial, one capital letter ("А. С. Пушкин");
//   - it closes an abbreviation that stands before a number or a name
//     ("ул. Ленина, д. 5, кв. 3", "до 1 янв. 2025 г.");
//   - it closes an abbreviation that ends a number phrase and the next word
//     begins with no capital letter ("9900 руб. за окно"; "9900 руб. Замер" ends);
//   - the next word begins with a small letter ("и т. д. и т. п." goes on;
//     "и т. д. Потом" ends).
// A stretch without a word (a dash, "***") is no sentence.
QList<TextSpan> sentencesOf(QStringView text, const Abbreviations &abbreviations = Abbreviations::builtIn());

// The paragraphs of a text: its lines that hold a word.
QList<TextSpan> paragraphsOf(QStringView text);
