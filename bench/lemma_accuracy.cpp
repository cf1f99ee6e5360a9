// How often the analyser's first lemma is the lemma people marked in running
// Russian text: the forms of a Universal Dependencies lemma table (corpus,
// form, lemma, UPOS, class, count per row) through the analyser (as its word
// splitting takes them: "т." is the word "т"), compared in
// lower case with "ё" as "е". Prints the token accuracy (rows weighted by
// their count) and the type accuracy (each row once), overall and per UPOS,
// strictly and with the analyser's conventions counted as right where the
// treebanks differ: participles and verbal adverbs under the infinitive,
// comparatives and short forms under the full adjective, possessive его/её/их
// under он/она/они, то/все under тот/весь, passive verbs keeping -ся.
//
// Usage: bench/lemma_accuracy [TABLE [--misses N]]   (TABLE defaults to the
// development table given at build time; --misses lists the N most frequent misses)

#include "morphology/morphology.h"
#include "text/words.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <cstdio>

namespace {

bool isFullAdjective(const QString &lemma)
{
    return lemma.endsWith(u"ый") || lemma.endsWith(u"ий") || lemma.endsWith(u"ой");
}

bool isInfinitive(const QString &lemma)
{
    for (const char16_t *end : {u"ть", u"ти", u"чь", u"ться", u"тись", u"чься"}) {
        if (lemma.endsWith(QStringView(end)))
            return true;
    }
    return false;
}

// Where the treebanks and the analyser follow different conventions, the analyser's counts as right.
bool byConvention(const QString &form, const QString &gold, const QString &ours, const QString &kind)
{
    if ((kind == u"Part" || kind == u"Conv") && isInfinitive(ours))
        return true;
    if ((kind == u"Cmp" || kind == u"Sup" || kind == u"Short") && isFullAdjective(ours) && !isFullAdjective(gold))
        return true;
    static const QHash<QString, QStringList> possessive{
        {u"его"_qs, {u"он"_qs, u"оно"_qs}}, {u"ее"_qs, {u"она"_qs}}, {u"их"_qs, {u"они"_qs}}};
    if (gold == form && possessive.value(form).contains(ours))
        return true;
    if ((gold == u"то" && ours == u"тот") || (gold == u"все" && ours == u"весь"))
        return true;
    return ours == gold + u"ся"_qs || ours == gold + u"сь"_qs;
}

struct Tally {
    double tokens = 0, tokensRight = 0, tokensConvention = 0;
    int types = 0, typesRight = 0, typesConvention = 0;
    void add(double count, bool right, bool convention)
    {
        tokens += count;
        ++types;
        if (right) {
            tokensRight += count;
            ++typesRight;
        }
        if (right || convention) {
            tokensConvention += count;
            ++typesConvention;
        }
    }
    void print(const char *name) const
    {
        std::printf("%-8s tokens %6.0f: %5.1f %% (%5.1f %% with conventions); types %5d: %5.1f %% (%5.1f %%)\n", name,
                    tokens, 100 * tokensRight / tokens, 100 * tokensConvention / tokens, types,
                    100.0 * typesRight / types, 100.0 * typesConvention / types);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LORVANE_LEMMA_TABLE);
    const int misses = argc > 3 && QByteArray(argv[2]) == "--misses" ? QByteArray(argv[3]).toInt() : 0;
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lemma_accuracy: cannot read %s\n", qPrintable(path));
        return 2;
    }
    const Morphology morphology(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"));
    Tally all;
    QMap<QString, Tally> byUpos;
    QHash<QString, double> missed; // "form gold → ours"
    while (!table.atEnd()) {
        const QStringList cells = QString::fromUtf8(table.readLine()).trimmed().split(u'\t');
        if (cells.size() < 6)
            continue;
        const QString form = lemmaSpelling(cells[1]), gold = lemmaSpelling(cells[2]), upos = cells[3], kind = cells[4];
        const double count = cells[5].toDouble();
        // The analyser sees a form as it splits text into words: "т." is the word "т".
        const QStringList words = analyserWords(form);
        const QString word = words.size() == 1 ? words.first() : form;
        const QString ours = firstLemma(morphology, word);
        const bool right = ours == gold;
        const bool convention = !right && byConvention(form, gold, ours, kind);
        all.add(count, right, convention);
        byUpos[upos].add(count, right, convention);
        if (!right && !convention)
            missed[QStringLiteral("%1 %2: %3 → %4").arg(upos, form, gold, ours)] += count;
    }
    all.print("all");
    for (auto it = byUpos.cbegin(); it != byUpos.cend(); ++it)
        it.value().print(qPrintable(it.key()));
    if (misses > 0) {
        QList<std::pair<double, QString>> list;
        for (auto it = missed.cbegin(); it != missed.cend(); ++it)
            list.append({it.value(), it.key()});
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (qsizetype i = 0; i < std::min<qsizetype>(misses, list.size()); ++i)
            std::printf("%5.0f  %s\n", list[i].first, qPrintable(list[i].second));
    }
    return 0;
}
