#pragma once

#include "brief/brief.h"
#include "query/analysis.h"
#include "query/themes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The brief as data: tz/<title>.json beside tz/<title>.txt, for the text
// check and for other programs. One JSON object, UTF-8:
//   format 1; program "Lorvane 1.0"; created (ISO 8601, UTC); query; title;
//   size (whole number or null); plan, keys, requirements, sources (arrays
//   of strings); words: {"word", "recommended", "pages"} per line of the
//   word list, the last two whole numbers or null when no analysis ran;
//   terms: {"term", "pages", "headings", "per1000", "recommended", "min",
//   "max"} per term of the top pages, ranked (the last three null without a
//   size); meta: {"title": {"median", "words"}, "description": {"median",
//   "words"}}, a median null when no page had one; themes and questions:
//   {"label", "sites", "headings": [{"text", "site"}]} per theme of the top
//   pages' headings, ranked (see groupHeadings()); tails and
//   tail_questions: {"phrase", "count"} per phrase Wordstat gives with the
//   query, most frequent first, and those of them that ask a question (empty when
//   the Wordstat API is not set); text_sha256 and pages_sha256: the digests
//   of the .txt and the .pages.json it was written with. The text check reads
//   neither terms, themes nor tails.
// Beside it, tz/<title>.pages.json keeps the pages the brief was made from
// as the uniqueness check needs them: {"format": 1, "pages": [{"url",
// "shingles"}]}, the shingles each page's sorted word-shingle hashes as
// 8-byte little-endian numbers in base64; no page when no analysis ran.

struct BriefWord {
    QString word;
    std::optional<qint64> recommended; // occurrences for the text size
    std::optional<int> pages;          // pages of the top results it occurs on
};

// A term of the top pages the word list lacks (see topTerms()).
struct BriefTerm {
    QString term;
    int pages = 0;
    int headings = 0;
    double per1000 = 0;
    std::optional<qint64> recommended, min, max; // for the text size; min and max when recommended ≥ 1
    int inTitle = 0;                             // pages whose title has it
    int inH1 = 0;                                // pages whose h1 has it
};

// A page the brief was made from: its address and word shingles (see shingleSet()).
struct BriefPage {
    QString url;
    QList<quint64> shingles;
};

// What the pages' titles, or descriptions, are like.
struct BriefLabel {
    std::optional<qint64> median; // length in characters
    QStringList words;            // lemmas in at least half of them
};

// A phrase searched with the query, and how often (Wordstat, 30 days).
struct BriefTail {
    QString phrase;
    qint64 count = 0;
};

// A page of the results that was read, and whether the figures count it.
struct BriefPageRead {
    QString address;
    int place = 0; // in the results, from 1
    bool used = true;
    QString reason; // why it is not counted: its kind, or its size against the others
};

struct BriefData {
    QString program;
    QDateTime created;
    QString query;
    QString title;
    std::optional<qint64> size;
    QStringList plan;
    QStringList keys;
    QStringList requirements;
    QStringList sources;
    QList<BriefWord> words;
    QList<BriefTerm> terms;
    BriefLabel pageTitles;       // "meta": what the pages' titles are like
    BriefLabel pageDescriptions; // and their descriptions
    QList<BriefPage> pages;      // the pages with text, for the uniqueness check
    QList<Theme> themes;         // of the top pages' headings
    QList<Theme> questions;
    QList<BriefTail> tails;         // the query's Wordstat phrases, most frequent first
    QList<BriefTail> tailQuestions; // those that ask a question
    // The files the data belongs with: SHA-256 of tz/<title>.txt and of the
    // .pages.json, in hex; empty for data written alone.
    QByteArray textDigest, pagesDigest;
    QList<BriefPageRead> pagesRead = {}; // every page read, counted or not
};

// What a brief's data holds: all of it, or what the text check measures by
// (the terms and the pages' labels left out; they take time to work out).
enum class BriefDetail { Whole, ForTheCheck };

// The program's name and version, as the brief data names its maker.
QString programName();

// The data of a brief made now from its content, the query it was made for,
// the competitor analysis (recommended counts for the brief's size) and the
// themes of the headings.
BriefData briefData(const BriefContent &content, const QString &query, const CompetitorAnalysis &analysis,
                    const HeadingThemes &themes, BriefDetail detail = BriefDetail::Whole);

QByteArray briefJson(const BriefData &brief);
QByteArray pagesJson(const QList<BriefPage> &pages);
// Reads the data of a brief, as this program writes it or by hand in that
// format. Fails with a message naming the file and what is wrong.
BriefData readBriefJson(const QByteArray &bytes, const QString &path);
QList<BriefPage> readPagesJson(const QByteArray &bytes, const QString &path);
// A brief's .json with its pages from the .pages.json beside it (none when there is no such file).
BriefData readBriefFile(const QString &path);

// tz/<title>.json in the program folder; the title is checked as briefPath()
// checks it. A title whose .txt fits but whose .pages.json would not is cut
// to fit, followed by "-" and 8 hex digits of its SHA-256: the .json and the
// .pages.json take that name.
QString briefDataPath(const QString &title);
// The .pages.json beside a brief's .json.
QString briefPagesPath(const QString &dataPath);
// Writes tz/<title>.json and tz/<title>.pages.json, each whole or not at all.
void writeBriefData(const QString &title, const BriefData &brief);
// Writes the brief's three files together, each beside its target first,
// then put in place: the .pages.json, the .json (naming the other two by
// their digests), the .txt last; a failure leaves the old set whole.
void writeBriefFiles(const QString &title, const QByteArray &text, BriefData brief);
// Whether the brief of that title is on disk whole: its .txt, .json and
// .pages.json there, and the .json's digests those of the other two (data
// of an older copy, without digests, counts when the three are there).
bool briefSetWhole(const QString &title);
