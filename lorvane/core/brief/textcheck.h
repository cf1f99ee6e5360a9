#pragma once

#include "brief/briefdata.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Morphology;

// "Проверка текста": a written text measured against the data of its brief.
//
// - Size: characters without spaces, as the competitor analysis counts a
//   page; within range from 90 % to 110 % of the brief's size.
// - Words: each word of the brief's word list, its occurrences in the text
//   matched by first lemma (the analyser's words, as the competitor analysis
//   matches a page's); a phrase of the list by its lemmas in a row, as a key
//   in any form. A word recommended r ≥ 1 times is within range from
//   max(1, ⌊0.7 r⌋) to max(r + 1, ⌈1.3 r⌉); a word without a recommendation
//   is only present or absent.
// - Key phrases: each counted exactly as written (letter case ignored, "ё"
//   as "е", whole words) and in any word form (the same lemmas in the same
//   order; the exact ones among them). Within range when it occurs at least
//   once in any form.
// - Plan: each plan line, present when a line of the text is that line (case
//   ignored, "ё" as "е", white space, heading marks and a final full stop,
//   colon or question mark aside).
// - Water: the share of words whose likeliest reading is a function word
//   (preposition, conjunction, particle, interjection, pronoun).
// - Nausea: the square root of the count of the most frequent content lemma;
//   the five most frequent content lemmas with their share of all words; any
//   content lemma above 3 % of the words is marked.
// - Score, 0 to 100: the mean of the parts the brief has, weighted size 30,
//   words 50, keys 20. Size: 1 within range, else the text's size over the
//   least one (too short), or the most one over the text's size (too long).
//   Words: the mean over the recommended words of 1 within range, count over
//   the least one (too few), the most one over count (too many). Keys: the
//   share of keys within range. 100 only when every part is within range;
//   else rounded down and at most 99.

enum class CheckState { Ok, Low, High };
QString stateName(CheckState state);     // "ok", "low", "high"
QString stateCaption(CheckState state);  // "в норме", "мало", "много"

struct SizeCheck {
    qint64 characters = 0;
    std::optional<qint64> target, min, max;
    std::optional<CheckState> state; // none when the brief has no size
};

struct WordCheck {
    QString word;
    int count = 0;
    std::optional<qint64> recommended, min, max;
    std::optional<CheckState> state; // none for a word without a recommendation
};

struct KeyCheck {
    QString key;
    int exact = 0;
    int forms = 0; // every occurrence in any word form, the exact ones included
    bool ok() const { return forms > 0; }
};

struct PlanCheck {
    QString line;
    bool present = false;
};

struct LemmaShare {
    QString lemma;
    double share = 0; // of all words, in %
};

struct TextCheck {
    SizeCheck size;
    QList<WordCheck> words;
    QList<KeyCheck> keys;
    QList<PlanCheck> plan;
    int totalWords = 0;
    double water = 0; // in %
    double nausea = 0;
    QList<LemmaShare> top;  // the five most frequent content lemmas
    QStringList overused;   // content lemmas above 3 % of the words
    int score = 0;
    // Size, every recommended word and every key within range.
    bool withinBrief() const;
};

// Checks texts against briefs; remembers each word's lemma and reading
// between checks, so a recheck as the writer types looks up only new words.
class TextChecker {
public:
    explicit TextChecker(const Morphology &morphology) : m_morphology(morphology) {}

    TextCheck check(const QString &text, const BriefData &brief);

    // A word's first lemma, the key the brief's words are matched by.
    QString lemmaOf(const QString &word);
    QStringList lemmasOf(const QStringList &words);
    // A word of the brief's word list as a lemma (see listLemma()).
    QString listLemma(const QString &word);

private:
    struct Word {
        QString lemma;
        bool function = false; // a function word
        bool content = false;  // of letters, and not a function word
    };
    const Word &lookUp(const QString &word);

    const Morphology &m_morphology;
    QHash<QString, Word> m_words;
    QHash<QString, QString> m_listLemmas;
};

// The figures as lines of Russian text: what the command line prints and
// "Сохранить отчёт" writes. `briefName` names the brief checked against.
QStringList reportLines(const TextCheck &check, const QString &briefName);
// The figures as one JSON object (UTF-8).
QByteArray reportJson(const TextCheck &check);
