#include "batchrun.h"

#include "brief.h"
#include "error.h"
#include "httpclient.h"
#include "programsettings.h"
#include "querybrief.h"
#include "services.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <cstdlib>

namespace {

// Ends a terminal's live line: back to its start, then clear it.
const char clearLine[] = "\r\033[K";

} // namespace

QStringList readQueries(const QString &path)
{
    QStringList queries;
    QSet<QString> seen;
    for (const QString &line : readTextFile(path).lines) {
        const QString query = line.trimmed();
        if (!query.isEmpty() && !seen.contains(query)) {
            seen.insert(query);
            queries << query;
        }
    }
    return queries;
}

BatchRun::BatchRun(const BatchOptions &options, std::FILE *out, bool live)
    : m_options(options), m_out(out), m_live(live)
{
}

int BatchRun::run(const QStringList &queries)
{
    for (qsizetype i = 0; i < queries.size(); ++i) {
        m_prefix = QStringLiteral("[%1/%2] %3").arg(i + 1).arg(queries.size()).arg(queries[i]);
        QString detail;
        m_running = true;
        const Outcome outcome = runQuery(queries[i], &detail);
        m_running = false;
        ++(outcome == Outcome::Done ? m_done : outcome == Outcome::Skipped ? m_skipped : m_failed);
        print(m_prefix + QStringLiteral(" — ") + detail);
        QCoreApplication::processEvents(); // a Ctrl+C during the query's last stages is heard here
        closeIdleConnections(); // the next query goes to other sites
    }
    printSummary();
    return m_failed > 0 ? 1 : 0;
}

BatchRun::Outcome BatchRun::runQuery(const QString &query, QString *detail)
{
    try {
        const QString path = briefPath(query);
        const QString shown = QStringLiteral("tz/") + query + QStringLiteral(".txt");
        if (!m_options.force && QFileInfo::exists(path)) {
            *detail = QStringLiteral("пропущен: уже есть");
            return Outcome::Skipped;
        }
        pause();
        m_sentRequests = true;
        const ServiceSettings services = serviceSettings();
        const QueryBrief brief = makeQueryBrief(query, services, readProgramSettings().value_or(ProgramSettings()),
                                                [this](const QString &stage) { showStage(stage); });
        writeTextFile(path, brief.lines, brief.encoding);
        *detail = QStringLiteral("готово: ") + shown;
        return Outcome::Done;
    } catch (const Error &error) {
        *detail = QStringLiteral("ошибка: ") + error.message();
        return Outcome::Failed;
    }
}

void BatchRun::pause()
{
    if (!m_sentRequests || m_options.pauseMs <= 0)
        return;
    showStage(QStringLiteral("пауза"));
    QEventLoop loop;
    QTimer::singleShot(m_options.pauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void BatchRun::print(const QString &text)
{
    if (m_live)
        std::fputs(clearLine, m_out);
    std::fputs((text + u'\n').toUtf8().constData(), m_out);
    std::fflush(m_out);
}

void BatchRun::showStage(const QString &stage)
{
    if (!m_live)
        return;
    std::fputs(clearLine, m_out);
    std::fputs((m_prefix + QStringLiteral(" — ") + stage).toUtf8().constData(), m_out);
    std::fflush(m_out);
}

void BatchRun::printSummary()
{
    print(QStringLiteral("Готово: %1, пропущено: %2, ошибок: %3").arg(m_done).arg(m_skipped).arg(m_failed));
}

void BatchRun::interrupt()
{
    if (m_running)
        print(m_prefix + QStringLiteral(" — прервано"));
    printSummary();
    std::_Exit(130);
}
