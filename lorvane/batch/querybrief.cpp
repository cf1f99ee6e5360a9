/*
 * Makes one query's brief in two steps: queryRun() drives the pipeline and blocks until it ends,
 * then composeQueryBrief() turns the finished run into the brief without further requests. Both
 * work from the BatchInputs that readBatchInputs() gathers and checks beforehand, so one set can
 * serve many queries. Failures of the pipeline leave as exceptions, while lesser ones travel as
 * notes beside the brief.
 */
#include "querybrief.h"

#include "blocking/blocking.h"
#include "brief/composebrief.h"
#include "error.h"
#include "query/analysis.h"
#include "query/terms.h"
#include "query/themes.h"
#include "settings/folders.h"

namespace {

QString stageName(QueryStage stage, int done, int total)
{
    switch (stage) {
    case QueryStage::Search:
    case QueryStage::Results:
        return QStringLiteral("поиск");
    case QueryStage::Lemmas:
        return QStringLiteral("леммы");
    case QueryStage::Pages:
        // The counts matter for this stage alone: 4 of 10 gives "страницы 4/10", and a total of 0,
        // not known yet, gives the bare word.
        return total > 0 ? QStringLiteral("страницы %1/%2").arg(done).arg(total) : QStringLiteral("страницы");
    case QueryStage::Analysis:
        return QStringLiteral("анализ");
    case QueryStage::Headings:
    case QueryStage::CleanUp:
        return QStringLiteral("заголовки");
    case QueryStage::Done:
        break;
    }
    return QStringLiteral("ТЗ");
}

} // namespace

BatchInputs readBatchInputs()
{
    BatchInputs inputs;
    inputs.services = serviceSettings();
    // Settings that cannot be had are replaced by the defaults; this is not a failure.
    inputs.settings = readProgramSettings().value_or(ProgramSettings());
    checkSearchService(searchWayOf(inputs.settings), inputs.services);
    checkHeadingsService(inputs.services);
    checkLemmatiser();
    inputs.stops = readStopLists();
    inputs.templ = readTextFile(folders().workFile(QStringLiteral("tz.txt")));
    // Where the briefs go takes them, before the first paid search.
    checkFolderWritable(folders().programFile(QStringLiteral("tz")));
    return inputs;
}

QueryRun queryRun(const QString &query, const BriefChoices &choices, const BatchInputs &inputs,
                  const LemmatiserFiles &lemmatiser, const StageReport &stage, const QByteArray &searchAnswer)
{
    QueryInput input;
    input.searchAnswer = searchAnswer;
    input.askTails = wordstatApiServes(inputs.services);
    input.search = searchWayOf(inputs.settings, query);
    input.analyse = inputs.settings.konkurenty;
    input.allPages = choices.allPages;
    input.stops = inputs.stops;
    input.lemmatiser = lemmatiser;
    // The lambda holds `stage` by reference, which is sound because runQuery() returns only after
    // the job has ended.
    QueryRun run = runQuery(input, inputs.services,
                            [&](QueryStage reached, int done, int total) { stage(stageName(reached, done, total)); });
    if (!run.ok()) {
        // A refusal no later query gets past keeps its kind: the run stops at it.
        try {
            // Rethrowing is the way to learn the type kept in run.error, which must be set
            // whenever ok() is false. Other types are swallowed by the catch-all and leave as a
            // plain Error below; both carry errorMessage rather than the first exception's own
            // text.
            std::rethrow_exception(run.error);
        } catch (const ServiceRefusal &) {
            throw ServiceRefusal(run.errorMessage);
        } catch (...) {
        }
        throw Error(run.errorMessage);
    }
    return run;
}

QueryBrief composeQueryBrief(const QueryRun &run, const QString &query, const QStringList &keys,
                             const BriefChoices &choices, const BatchInputs &inputs)
{
    const SizeSummary sizes = sizeSummary(run.analysis);
    // With no page measured there is nothing to suggest a size from, so 1000 is used.
    const QString textSize = sizes.pages > 0 ? QString::number(sizes.suggested) : QStringLiteral("1000");
    QStringList wordList = run.wordList;
    if (choices.terms > 0) { // the brief's data finds the terms anyway: only asked for, they are found twice
        // mid() copes with a short list: asked for 20 terms when 12 were found, it gives the 12.
        for (const Term &term : topTerms(run.analysis, run.wordList, QStringList{query} + keys).mid(0, choices.terms))
            wordList << term.term;
    }
    // Without the dictionary there are no themes, as there is no analysis: a note says why.
    QStringList notes = run.notes;
    const HeadingThemes themes =
        briefThemes(siteHeadings(run.headingLines, run.labelLines),
                    ThemeWords(inputs.stops.words, inputs.stops.furniture, QStringList{query} + keys), notes);
    // Designated initialisers must follow the order in which BriefMaterial declares its fields; a
    // reordering there has to be repeated here.
    const BriefMaterial material{
        .title = query,
        .query = query,
        .wordList = wordList,
        .sources = run.urls,
        .plan = choices.planFromThemes ? themePlan(themes) : withoutFurniture(planLines(run), inputs.stops.furniture),
        .textSize = textSize,
        .keyPhrases = keys,
        .requirements = {},
        .tails = run.tails};
    return {composeBrief(material, run.analysis, themes, inputs.templ), notes};
}

QueryBrief makeQueryBrief(const QString &query, const QStringList &keys, const BriefChoices &choices,
                          const BatchInputs &inputs, const LemmatiserFiles &lemmatiser, const StageReport &stage,
                          const QByteArray &searchAnswer)
{
    const QueryRun run = queryRun(query, choices, inputs, lemmatiser, stage, searchAnswer);
    // Reported here because composeQueryBrief() has no stage callback of its own.
    stage(QStringLiteral("ТЗ"));
    return composeQueryBrief(run, query, keys, choices, inputs);
}
