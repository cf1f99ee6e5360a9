#pragma once

#include "textlist.h"

#include <QString>
#include <QStringList>

// Percent-encoding of bytes: ASCII letters, digits and "_" stay, the space
// becomes "+", every other byte "%XX" with upper-case hexadecimal digits.
QString UrlEncode(const QByteArray &bytes);

// The lemmatiser bridge. Writes the words to in.txt (UTF-8 with byte-order
// mark, CR LF after every line) in the working folder, runs mystem.exe from
// the program folder on the absolute paths of in.txt and out.txt, waits until
// it has exited (windows stay responsive; at most timeoutMs), then reads
// out.txt, takes one lemma from each line and deletes out.txt. Returns the
// lemmas sorted, without duplicates. An analyser that is missing, fails to
// start, exits with an error or runs too long is an error
// "Ошибка лемматизации: <reason>".
TextList Lemmatize(const QStringList &words, int timeoutMs = 30000);

class Morphology;
// The same lemmas without the bridge's files or process: the analyser's own
// library on the dictionary given, in this process.
TextList lemmatizeInProcess(const QStringList &words, const Morphology &morphology);

// The lemmas of the analyser's answer (out.txt: UTF-8, a byte-order mark
// allowed): its lines sorted without duplicates, one lemma from each, sorted
// without duplicates.
TextList lemmasOfAnswer(const QByteArray &answer);

// The lemma of one answer line "word{lemma1|lemma2}": the first lemma,
// without question marks; a line without braces is taken whole.
QString ExtractLemma(const QString &line);

// Removes from the list, for each word in order, the first entry equal to it.
void RemoveWords(const QStringList &words, QStringList &list);

// Waits about the given time while processing window messages.
void Delay(quint32 milliseconds);
