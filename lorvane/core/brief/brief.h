#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The brief ("ТЗ"): the template tz.txt filled with the article's material.

// Replaces every occurrence of the marker in the lines (joined with CR LF) by
// the source's lines, each followed by CR LF; returns the new lines.
QStringList ReplaceMarker(const QStringList &text, const QString &marker, const QStringList &source);

// What goes into a brief.
struct BriefContent {
    QStringList wordList;     // "[word]"
    QStringList sources;      // "[istoznik]"
    QStringList plan;         // "[podzagolovok]"
    QString textSize;         // "[koliz]"
    QString title;            // "[name]"
    QStringList keyPhrases;   // "[keys]"
    QStringList requirements; // "[warning]"
    QStringList competitors;  // "[konkurenty]": the pages read by the competitor analysis
    QStringList occurrences;  // "[vhozhdeniya]": the words' recommended counts
    QStringList meta;         // "[meta]": the title and description suggested by the pages'
    QStringList tails;        // "[hvosty]": the query's Wordstat phrases, questions first
};

// The template with every marker replaced, in the markers' order (the seven
// of the brief, then the three of the competitor analysis, then the tails),
// each on the text the markers before it produced.
QStringList fillBrief(const QStringList &templ, const BriefContent &content);

// The longest file name the file system takes, in bytes.
constexpr qsizetype longestFileName = 255;

// The brief's file: tz/<title>.txt in the program folder. A title that would
// lead out of that folder ("/" in it, "." or "..") fails as the file system
// refuses a name: "Cannot create file "…". Invalid argument"; a title whose
// files (the longest is "<title>.pages.json") would have a name longer than
// the file system takes fails with "File name too long: at most 255 bytes",
// before any work is done for it.
QString briefPath(const QString &title);

// The stop-phrase file's text with a phrase appended on a line of its own,
// every line break as CR LF.
QString appendPhrase(const QString &content, const QString &phrase);

// Exchanges each line with a randomly drawn other one, first to last, as
// "Rand" does. Two or more lines; fewer stay as they are.
void shuffleLines(QStringList &lines, quint32 seed);
