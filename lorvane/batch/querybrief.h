#pragma once

#include "programsettings.h"
#include "services.h"
#include "textfile.h"

#include <QString>
#include <QStringList>
#include <functional>

// The brief of one query made without a window: the harvest of "Скачать"
// into an empty word list, then the brief of "ТЗ", from the core's stages.
// The windows' working files (yandex2.xml, h2-h3.xml, in.txt, out.txt) are
// neither read nor written: the lemmas come from the analyser's library in
// this process.

// Hears the stage a query has reached: "поиск", "леммы", "страницы 4/10",
// "заголовки", "анализ", "ТЗ".
using StageReport = std::function<void(const QString &stage)>;

struct QueryBrief {
    QStringList lines;     // the template with its markers replaced
    TextEncoding encoding; // the template's own
};

// Fails with the first failing stage's message; a request's failure names
// the host it went to, never the address (keys travel there).
QueryBrief makeQueryBrief(const QString &query, const ServiceSettings &services, const ProgramSettings &settings,
                          const StageReport &stage);

// The plan of the brief: the heading lines cleaned by the stop phrases,
// without the address lines (the pages' labels), empty lines and repeats
// (letter case ignored; the first stays), in order.
QStringList planLines(QStringList headingLines, const QStringList &urls, const QStringList &stopPhrases);
