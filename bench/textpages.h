#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Result pages for benchmarks: Russian text whose words follow the law of
// real text, from the word forms of the dictionary.

// Every 50th word form of the dictionary in that folder.
QStringList dictionaryForms(const QString &dictionaryDir);

// A page of about `bytes` bytes of UTF-8: a site's frame (script, header,
// navigation, footer) around h2/h3 headings and paragraphs, where the n-th
// most frequent of the page's 4,000 words comes about 1/n as often as the
// first. Pages of different numbers use different words, unless they are of
// one topic: then the same words, in other orders.
QByteArray textPage(const QStringList &forms, int number, int bytes, bool oneTopic = false);
