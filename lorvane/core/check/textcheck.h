#pragma once

#include "brief/briefdata.h"
#include "text/documents.h"
#include "text/sentences.h"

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
//   as "е", whole words) and in any word form (each word the same lemma or
//   the same form, in the same order; the exact ones among them). Within
//   range when it occurs at least once in any form.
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
//   else rounded down and at most 99, computed in exact fractions.
//
// What an editor asks besides, none of it in the score (it is advice whose
// thresholds are a matter of taste, and pages come only with briefs made
// from them, so scores would not compare):
// - Readability: Flesch's reading ease for Russian (Oborneva's constants),
//   206.835 − 1.3 × words per sentence − 60.1 × syllables per word, a
//   syllable a vowel (а е ё и о у ы э ю я); sentences as sentencesOf() finds
//   them. Sentences of more than 25 words and paragraphs (lines) of more than
//   150 are counted and marked.
// - Uniqueness against the pages the brief was made from: the share of the
//   text's word shingles found on no page, rounded down (100 % only when
//   none is), and each page's share of them, rounded up (any copying shows);
//   the words of the shingles found are marked with the pages they stand on.
// - Style: each entry of the style list (stil.txt) counted as a key in any
//   form, and marked.
// - Keys spread: the sentence of the first key in any form, and the longest
//   run of sentences with no key, as a share of all sentences.

enum class CheckState { Ok, Low, High };
QString stateName(CheckState state);    // "ok", "low", "high"
QString stateCaption(CheckState state); // "в норме", "мало", "много"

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

constexpr int longSentenceWords = 25;   // a sentence of more words is long
constexpr int longParagraphWords = 150; // a paragraph of more words is long

struct Readability {
    std::optional<double> flesch; // none for a text without words
    int sentences = 0;
    int longSentences = 0;
    int longParagraphs = 0;
};

struct PageShare {
    QString url;
    int percent = 0; // of the text's shingles found on the page, rounded up
};

struct Uniqueness {
    int percent = 100; // of the text's shingles found on no page, rounded down
    int shingles = 0;  // the text's
    QList<PageShare> pages;
};

struct StyleHit {
    QString entry;
    int count = 0;
};

struct KeySpread {
    std::optional<int> firstKeySentence; // counted from 1; none when no key occurs
    int longestGap = 0;                  // sentences in the longest run without a key
    double longestGapShare = 0;          // of all sentences, in %
};

// A stretch of the text the window colours.
enum class MarkKind { LongParagraph, LongSentence, Copied, Word, Style };
struct TextMark {
    TextSpan span;
    MarkKind kind;
    std::optional<CheckState> state; // a word's
    QString note;                    // the pages a copied stretch stands on
};

// A draft's title and its h2 and h3 headings: where the check looks for
// the terms the top pages put there.
struct DraftOutline {
    QString title;
    QStringList headings;
};
// By the document's styles: its Title, else its first Heading 1; its
// Heading 2 and 3. A document without them, and a .txt, by its lines: the
// first line the title; the others of at most 12 words without a full stop
// at the end, or that begin with "## " or "### ", headings.
DraftOutline draftOutline(const QList<DocumentLine> &lines);

// The terms that at least half of the brief's pages put in the title, or in
// their headings, and the draft's title, or headings, lack.
struct ZoneCheck {
    QStringList missingInTitle;
    QStringList missingInHeadings;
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
    QList<LemmaShare> top; // the five most frequent content lemmas
    QStringList overused;  // content lemmas above 3 % of the words
    Readability readability;
    // None when the brief has no pages or the text has fewer than 5 words (too
    // few for a shingle to say anything); `noUniqueness` says which.
    std::optional<Uniqueness> uniqueness;
    QString noUniqueness;
    std::optional<QList<StyleHit>> style; // the entries found, most first; none without a style list
    std::optional<KeySpread> spread;      // none when the brief has no keys
    QList<TextMark> marks;                // in the order of their kinds, then of the text
    ZoneCheck zones;
    int score = 0;
    // Size, every recommended word and every key within range.
    bool withinBrief() const;
};

// Checks texts against briefs; remembers each word's lemma and reading
// between checks, so a recheck as the writer types looks up only new words.
class TextChecker {
public:
    // The abbreviations of sentences are those of the working folder's
    // sokrashcheniya.txt, the shipped ones without it.
    explicit TextChecker(const Morphology &morphology);

    // `style`: the entries of the style list; none when there is no list.
    // `outline`: the draft's title and headings; without one, read from the text's lines.
    TextCheck check(const QString &text, const BriefData &brief, const std::optional<QStringList> &style = std::nullopt,
                    const std::optional<DraftOutline> &outline = std::nullopt);

    // A word's first lemma, the key the brief's words are matched by.
    QString lemmaOf(const QString &word);
    QStringList lemmasOf(const QStringList &words);
    // A word of the brief's word list as a lemma (see listLemma()).
    QString listLemma(const QString &word);

private:
    struct Word {
        QString lemma;
        bool function = false;   // a function word
        bool content = false;    // of letters, and not a function word
        QByteArray tag;          // of its likeliest reading
        bool imperative = false; // it may be an imperative ("спешите")
        WordGrammar grammar;     // what it can be as a noun or a modifier
    };
    const Word &lookUp(const QString &word);

    // One function a measure; each adds its figures (and marks) to the check.
    struct Reading; // the text's words and sentences, read once
    // Whether the word at `at` is the style entry's word in the entry's part of speech.
    bool sameKind(const Reading &read, qsizetype at, const Word &entry);
    Reading readText(const QString &text);
    void measureWords(TextCheck &check, const Reading &read, const BriefData &brief);
    void measureKeys(TextCheck &check, const Reading &read, const BriefData &brief);
    void measureStyle(TextCheck &check, const Reading &read, const QStringList &style);
    void measureZones(TextCheck &check, const DraftOutline &outline, const BriefData &brief);

    const Morphology &m_morphology;
    const Abbreviations m_abbreviations;
    QHash<QString, Word> m_words;
    QHash<QString, QString> m_listLemmas;
};

// The style list of the working folder, stil.txt: its lines, without empty
// ones and those that begin with "#"; none when there is no such file.
std::optional<QStringList> readStyleList();
