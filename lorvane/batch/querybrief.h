#pragma once

#include "brief/composebrief.h"
#include "query/querypipeline.h"
#include "settings/programsettings.h"
#include "settings/services.h"
#include "text/textfile.h"

#include <QString>
#include <QStringList>
#include <functional>

// The brief of one query made without a window: the query pipeline into an
// empty word list, then the brief of "ТЗ". The windows' working files
// (yandex2.xml, h2-h3.xml, in.txt, out.txt) are neither read nor written:
// the lemmatiser exchanges its files in a folder of the run's own.

// What every query of a run needs, read and checked before the first request.
struct BatchInputs {
    ServiceSettings services;
    ProgramSettings settings;
    StopLists stops;
    TextFile templ; // tz.txt of the working folder
};
// Fails with the first thing that is missing: the search service of the
// settings' mode, the parser script's path, the analyser program, a stop
// list, the brief template.
BatchInputs readBatchInputs();

// Hears the stage a query has reached: "поиск", "леммы", "страницы 4/10",
// "заголовки", "анализ", "ТЗ".
using StageReport = std::function<void(const QString &stage)>;

struct QueryBrief {
    ComposedBrief brief;
    QStringList notes; // failures that did not stop the brief, "host: reason"
};

// What a brief takes from the top pages beyond what "Скачать" gives.
struct BriefChoices {
    int terms = 0;               // how many of the top pages' terms join the word list, the first ones
    bool planFromThemes = false; // the plan: the themes and questions on two sites or more, not every heading
    bool allPages = false;       // every page read counts, none is left out by its kind or size
};

// The query through the pipeline, waiting in an event loop. Fails with the
// message of the stage that ended it; a request's failure names the host it
// went to, never the address (keys travel there). A refusal no later query
// gets past is a ServiceRefusal.
// `searchAnswer`: the search's answer when a deferred search brought it; none: the query asks.
QueryRun queryRun(const QString &query, const BriefChoices &choices, const BatchInputs &inputs,
                  const LemmatiserFiles &lemmatiser, const StageReport &stage,
                  const QByteArray &searchAnswer = QByteArray());

// The brief of a query run. `keys`: the key phrases of the brief ("[keys]").
// The brief's data lists every term, theme and question. Sends nothing and
// waits for nothing, so it may run on a worker thread once the dictionary
// is loaded (programMorphology()).
QueryBrief composeQueryBrief(const QueryRun &run, const QString &query, const QStringList &keys,
                             const BriefChoices &choices, const BatchInputs &inputs);

// queryRun(), then composeQueryBrief().
QueryBrief makeQueryBrief(const QString &query, const QStringList &keys, const BriefChoices &choices,
                          const BatchInputs &inputs, const LemmatiserFiles &lemmatiser, const StageReport &stage,
                          const QByteArray &searchAnswer = QByteArray());
