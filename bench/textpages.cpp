/*
 * Makes repeatable Russian test data for the benchmarks. A sample of word forms is read from the
 * dictionary's word graph, and pages are then filled from that list with a random generator seeded
 * by the page number, so the same list and arguments give the same page. The list must not be
 * empty when a page is built.
 */
#include "textpages.h"

#include "morphology/dawg.h"
#include "text/textfile.h"

#include <QFile>
#include <algorithm>
#include <random>
#include <vector>

QStringList dictionaryForms(const QString &dictionaryDir)
{
    QFile file(dictionaryDir + QStringLiteral("/words.dawg"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no words.dawg in %s", qPrintable(dictionaryDir));
    const QByteArray bytes = file.readAll();
    Dawg words;
    words.load(bytes);
    QStringList forms;
    QByteArray last;
    int seen = 0;
    const bool whole = words.listAll([&](QByteArrayView key) {
        // Keeps the part of the key before the first 0x01 byte; a key without one counts as an
        // empty form.
        const QByteArray form = key.first(std::max<qsizetype>(key.indexOf('\x01'), 0)).toByteArray();
        // A form listed several times in a row counts once, so this takes the 50th, 100th, 150th
        // different form.
        if (form != last && ++seen % 50 == 0)
            forms << decodeAnsi(form);
        last = form;
        return true;
    });
    if (!whole)
        qFatal("words.dawg is corrupted");
    return forms;
}

QByteArray textPage(const QStringList &forms, int number, int bytes, bool oneTopic)
{
    std::vector<double> weights;
    for (int rank = 1; rank <= 4000; ++rank)
        weights.push_back(1.0 / rank);
    std::discrete_distribution<int> rankOf(weights.begin(), weights.end());
    std::mt19937 random{quint32(number)};
    QByteArray html = QStringLiteral("<html><head><title>Окна</title><script>var a = 1;</script></head><body>"
                                     "<header><nav><a href='/'>Главная</a></nav></header>")
                          .toUtf8();
    for (int i = 0; html.size() < bytes; ++i) {
        QString block = QStringLiteral("<h%1>Заголовок %2</h%1><p>").arg(2 + i % 2).arg(i);
        // Page 2 with a draw of 3 takes forms[1954 + 21]; with one topic the shift is 0 and it
        // takes forms[21].
        for (int w = 0; w < 12; ++w)
            block += forms[((oneTopic ? 0 : number * 977) + rankOf(random) * 7) % forms.size()] + u' ';
        html += (block + QStringLiteral("</p><div><span>вложенный</span> текст</div>")).toUtf8();
    }
    return html + QStringLiteral("<footer>Подвал</footer></body></html>").toUtf8();
}
