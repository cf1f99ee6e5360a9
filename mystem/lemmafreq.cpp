// Builds lemma-frequencies.tsv: how often each lemma (of a class: NOUN, ADJ,
// VERB, ...) comes up in a body of real Russian text, and the share of a
// noun's occurrences in the plural. The analyser orders near-tied lemmas by it.
//
//   lemmafreq DICTIONARY_FOLDER OUTPUT TEXT_FOLDER...
//
// Every regular file of the text folders is read (a byte-order mark, else
// UTF-8, else Windows-1251) and split into the analyser's words. A word whose
// readings have one lemma counts for it; a word with several is shared among
// them in proportion to their counts so far, estimated again a few times
// (expectation maximisation), so a lemma met in its own forms draws the
// shared ones, each reading weighted by the dictionary's P(tag | word) of
// that word, or for a word it has no probabilities for by how likely readings
// of its kind are.
// A noun's plural share counts the forms that are only plural or only
// singular for it.
//
// It also writes, as lines with an empty lemma, the mean P(tag | word) of
// each kind of reading (part of speech, imperative, name) over the
// dictionary's tag probabilities: what the analyser takes for a word the
// dictionary has no probabilities for.

#include "error.h"
#include "morphology/dawg.h"
#include "morphology/morphology.h"
#include "text/textfile.h"
#include "text/words.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Candidate {
    QString key;   // "lemma|class"
    int number;    // of this lemma's readings of the word: 1 all plural, 0 all singular, -1 either
    double weight; // the likeliest of its readings of the word
};

// The mean probability of each kind of reading in the dictionary's P(tag | word) ("form:tag" -> p × 10⁶).
QHash<QByteArray, double> kindMeans(const QString &dictionary)
{
    const QString path = QDir(dictionary).filePath(QStringLiteral("p_t_given_w.intdawg"));
    const QByteArray bytes = readFileBytes(path);
    Dawg probabilities;
    if (!probabilities.load(bytes))
        throw Error(QStringLiteral("%1: файл повреждён").arg(path));
    QHash<QByteArray, std::pair<double, int>> sums;
    const bool whole = probabilities.listAll([&](QByteArrayView key) {
        // A key is "form:tag", its value the probability.
        const qsizetype colon = key.indexOf(':');
        if (colon < 0)
            return true;
        quint32 index = Dawg::root;
        if (probabilities.follow(key, index) && probabilities.hasValue(index)) {
            auto &[sum, count] = sums[readingKind(key.sliced(colon + 1).toByteArray())];
            sum += probabilities.value(index) / 1e6;
            ++count;
        }
        return true;
    });
    if (!whole)
        throw Error(QStringLiteral("%1: файл повреждён").arg(path));
    QHash<QByteArray, double> means;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        means.insert(it.key(), it.value().first / it.value().second);
    return means;
}

// How often each word form of the text folders comes up; `words` gets the number of words.
QHash<QString, qint64> formCounts(const QStringList &folders, qint64 *words)
{
    QHash<QString, qint64> forms;
    for (const QString &folder : folders) {
        QDirIterator files(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(u".dat") || path.endsWith(u".gz"))
                continue; // indexes and packed files, not text
            for (const QString &word : analyserWords(decodeUserText(readFileBytes(path)))) {
                ++forms[word.toLower()];
                ++*words;
            }
        }
    }
    return forms;
}

// The lemmas each form may be of, as the dictionary knows them (nothing guessed).
QHash<QString, QList<Candidate>> lemmaCandidates(const Morphology &morphology, const QHash<QString, qint64> &forms,
                                                 const QHash<QByteArray, double> &kindMeans)
{
    // How likely a reading of a form is, as the analyser weighs it: the dictionary's P(tag | word)
    // where its corpus had the form, else the mean of readings of the tag's kind.
    const auto likelihood = [&](const QString &form, const QByteArray &tag) {
        const std::optional<qint32> probability = morphology.corpusProbability(form, tag);
        return probability ? *probability / 1e6 : kindMeans.value(readingKind(tag), 0.5);
    };
    QHash<QString, QList<Candidate>> candidates;
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        struct Readings {
            int all = 0, plural = 0;
            double weight = 0;
        };
        QHash<QString, Readings> readings;
        QStringList order;
        for (const Reading &reading : morphology.readings(it.key())) {
            if (reading.guessed)
                continue;
            const QString key = reading.lemma + u'|' + QString::fromLatin1(lemmaClass(reading.tag));
            if (!readings.contains(key))
                order << key;
            Readings &of = readings[key];
            ++of.all;
            of.plural += reading.tag.contains("plur") ? 1 : 0;
            of.weight = std::max(of.weight, likelihood(it.key(), reading.tag));
        }
        QList<Candidate> list;
        for (const QString &key : order) {
            const Readings &of = readings[key];
            list.append({key, of.plural == of.all ? 1 : of.plural == 0 ? 0 : -1, of.weight});
        }
        if (!list.isEmpty())
            candidates.insert(it.key(), list);
    }
    return candidates;
}

struct LemmaCounts {
    QHash<QString, double> counts;           // "lemma|class" -> occurrences
    QHash<QString, double> plural, numbered; // occurrences in forms only plural / only plural or only singular
};

// The ambiguous forms' shares, estimated again from the counts they give (every lemma starts at 1).
// The forms are taken in their sorted order, so the sums, and the table, are the same on every build.
LemmaCounts estimateCounts(const QHash<QString, qint64> &forms, const QHash<QString, QList<Candidate>> &candidates)
{
    QStringList order = candidates.keys();
    order.sort();
    LemmaCounts result;
    for (const QList<Candidate> &list : candidates) {
        for (const Candidate &candidate : list)
            result.counts.insert(candidate.key, 1);
    }
    for (int round = 0; round < 6; ++round) {
        QHash<QString, double> next;
        result.plural.clear();
        result.numbered.clear();
        for (const QString &form : order) {
            const QList<Candidate> &list = candidates[form];
            double total = 0;
            for (const Candidate &candidate : list)
                total += candidate.weight * result.counts.value(candidate.key);
            const double seen = double(forms.value(form));
            for (const Candidate &candidate : list) {
                const double share =
                    total > 0 ? seen * candidate.weight * result.counts.value(candidate.key) / total : 0;
                next[candidate.key] += share;
                if (candidate.number >= 0) {
                    result.numbered[candidate.key] += share;
                    result.plural[candidate.key] += share * candidate.number;
                }
            }
        }
        result.counts = next;
    }
    return result;
}

// The table: the kinds' mean probabilities (an empty lemma), then each lemma met once at least.
QByteArray frequencyTable(const QHash<QByteArray, double> &means, const LemmaCounts &lemmas, qsizetype *written)
{
    QStringList keys;
    for (auto it = lemmas.counts.cbegin(); it != lemmas.counts.cend(); ++it) {
        if (it.value() >= 1) // what is rarer orders nothing
            keys << it.key();
    }
    keys.sort();
    QByteArray table;
    QList<QByteArray> kinds = means.keys();
    std::sort(kinds.begin(), kinds.end());
    for (const QByteArray &kind : kinds)
        table += '\t' + kind + '\t' + QByteArray::number(means.value(kind), 'f', 4) + "\t0\n";
    for (const QString &key : keys) {
        const qsizetype bar = key.lastIndexOf(u'|');
        const double numbered = lemmas.numbered.value(key);
        table += key.left(bar).toUtf8() + '\t' + key.mid(bar + 1).toLatin1() + '\t'
                 + QByteArray::number(lemmas.counts.value(key), 'f', 1) + '\t'
                 + QByteArray::number(numbered > 0 ? lemmas.plural.value(key) / numbered : 0, 'f', 3) + '\n';
    }
    *written = keys.size();
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: lemmafreq DICTIONARY_FOLDER OUTPUT TEXT_FOLDER...\n");
        return 2;
    }
    try {
        const QString dictionary = QString::fromLocal8Bit(argv[1]);
        const Morphology morphology(dictionary);
        const QHash<QByteArray, double> means = kindMeans(dictionary);
        QStringList folders;
        for (int i = 3; i < argc; ++i)
            folders << QString::fromLocal8Bit(argv[i]);
        qint64 words = 0;
        const QHash<QString, qint64> forms = formCounts(folders, &words);
        const auto candidates = lemmaCandidates(morphology, forms, means);
        qsizetype lemmas = 0;
        writeFileBytes(QString::fromLocal8Bit(argv[2]),
                       frequencyTable(means, estimateCounts(forms, candidates), &lemmas));
        std::printf("lemmafreq: %lld words, %lld forms, %lld lemmas\n", qlonglong(words), qlonglong(forms.size()),
                    qlonglong(lemmas));
    } catch (const Error &error) {
        std::fprintf(stderr, "lemmafreq: %s\n", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
