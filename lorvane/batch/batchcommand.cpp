#include "batchcommand.h"

#include "batch/console.h"
#include "error.h"
#include "text/wholenumber.h"

#include <unistd.h>

QList<QCommandLineOption> BatchCommand::options()
{
    return {{QStringLiteral("batch"), QStringLiteral("Сделать ТЗ для каждого запроса из файла (запрос в строке)."),
             QStringLiteral("FILE")},
            {QStringLiteral("force"), QStringLiteral("Переделать ТЗ, которые уже есть.")},
            {QStringLiteral("terms"),
             QStringLiteral("Добавить в слова ТЗ первые N слов конкурентов (0: не добавлять)."), QStringLiteral("N")},
            {QStringLiteral("plan"),
             QStringLiteral("План ТЗ: themes — темы и вопросы заголовков с двух сайтов и больше."),
             QStringLiteral("themes")},
            {QStringLiteral("all-pages"),
             QStringLiteral("Учитывать все страницы выдачи, и маркетплейсы, и слишком длинные или короткие.")}};
}

void BatchCommand::checkOptions(const QCommandLineParser &parser)
{
    const bool batch = parser.isSet(QStringLiteral("batch"));
    const QString terms = QStringLiteral("terms");
    const QString plan = QStringLiteral("plan");
    if (parser.isSet(terms) && !batch)
        throw UsageError(QStringLiteral("--terms — для --batch FILE"));
    if (parser.isSet(plan) && !batch)
        throw UsageError(QStringLiteral("--plan — для --batch FILE"));
    if (parser.isSet(QStringLiteral("all-pages")) && !batch)
        throw UsageError(QStringLiteral("--all-pages — для --batch FILE"));
    if (parser.isSet(plan) && parser.value(plan) != u"themes")
        throw UsageError(QStringLiteral("--plan: themes, а не «%1»").arg(parser.value(plan)));
    const std::optional<int> count = parser.isSet(terms) ? parseWholeNumber(parser.value(terms)) : 0;
    if (!count || *count < 0)
        throw UsageError(QStringLiteral("--terms: нужно целое число от 0, а не «%1»").arg(parser.value(terms)));
}

BatchCommand::Options BatchCommand::read(const QCommandLineParser &parser, int pauseMs)
{
    Options options;
    options.listFile = parser.value(QStringLiteral("batch"));
    options.batch.force = parser.isSet(QStringLiteral("force"));
    options.batch.pauseMs = pauseMs;
    options.batch.deferred = parser.isSet(QStringLiteral("deferred"));
    options.batch.brief.terms =
        parser.isSet(QStringLiteral("terms")) ? parseWholeNumber(parser.value(QStringLiteral("terms"))).value_or(0) : 0;
    options.batch.brief.planFromThemes = parser.isSet(QStringLiteral("plan"));
    options.batch.brief.allPages = parser.isSet(QStringLiteral("all-pages"));
    return options;
}

int BatchCommand::run(std::FILE *out) const
{
    QList<BatchQuery> queries;
    try {
        queries = readQueries(m_options.listFile);
    } catch (const Error &error) {
        return usageError(error.message());
    }
    BatchRun run(m_options.batch, out, ::isatty(::fileno(out)) == 1);
    return checkedStatus(withInterrupt([&run] { run.interrupt(); }, [&] { return run.run(queries); }));
}
