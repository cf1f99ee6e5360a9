/*
 * Lemmatises a word list by exchanging text files with an external program. LemmatiseJob writes
 * the words, starts an AnalyserRun and, on its finished signal, reads the answer back; a failure
 * of the run is passed on as the job's own. Control returns through signals, so the lemmas are
 * there only after the job has succeeded. The free functions at the end turn answer lines into
 * lemmas and need no process.
 */
#include "morphology/lemmatiser.h"

#include "error.h"
#include "settings/folders.h"
#include "text/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTimer>

namespace {

QString lemmatiserError(const QString &reason)
{
    return QStringLiteral("Ошибка лемматизации: ") + reason;
}

} // namespace

AnalyserRun::AnalyserRun(const QString &inPath, const QString &outPath, int timeoutMs, QObject *parent)
    : Job(parent), m_timeoutMs(timeoutMs)
{
    // Relative paths among the arguments would be resolved against this folder, not the caller's,
    // hence the absolute exchange paths.
    m_process.setWorkingDirectory(folders().programDir);
    m_process.setProgram(folders().binaryFile(QStringLiteral("mystem.exe")));
    m_process.setArguments({QStringLiteral("-n"), QStringLiteral("-e"), QStringLiteral("utf-8"), inPath, outPath});
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_timeout.setSingleShot(true);
    connect(&m_process, &QProcess::finished, this, &AnalyserRun::exited);
    // Only a failed start is handled here, because QProcess then emits no finished(). A crash
    // emits both signals and is reported by exited().
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(lemmatiserError(
                QStringLiteral("не удалось запустить %1: %2").arg(m_process.program(), m_process.errorString())));
    });
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        stopAnalyser();
        fail(lemmatiserError(
            QStringLiteral("%1 не завершился за %2 с").arg(m_process.program()).arg(m_timeoutMs / 1000.0)));
    });
}

AnalyserRun::~AnalyserRun()
{
    // The timer is destroyed before the process, so a finished() sent from the process's own
    // destructor would reach exited() with its timer gone.
    stopAnalyser();
}

void AnalyserRun::begin()
{
    m_process.start();
    m_timeout.start(m_timeoutMs);
}

void AnalyserRun::cancel()
{
    stopAnalyser();
}

void AnalyserRun::stopAnalyser()
{
    m_timeout.stop();
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Must precede the kill: waitForFinished() can emit finished(), and exited() would then report
    // a stopped run as a failure. The connections are made only in the constructor, so a stopped
    // run cannot report again.
    m_process.disconnect(this);
    m_process.kill();
    // Blocks the calling thread for up to a second.
    m_process.waitForFinished(1000);
}

void AnalyserRun::exited()
{
    m_timeout.stop();
    // The exit code means something only after a normal exit, so the status is tested first.
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        const QString detail = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
        fail(lemmatiserError(QStringLiteral("%1 завершился с ошибкой (код %2)%3")
                                 .arg(m_process.program())
                                 .arg(m_process.exitCode())
                                 .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail)));
        return;
    }
    succeed();
}

LemmatiserFiles workingLemmatiserFiles()
{
    return {folders().workFile(QStringLiteral("in.txt")), folders().workFile(QStringLiteral("out.txt"))};
}

void checkLemmatiser()
{
    const QString program = folders().binaryFile(QStringLiteral("mystem.exe"));
    if (!QFileInfo(program).isExecutable())
        throw Error(lemmatiserError(QStringLiteral("нет программы %1").arg(program)));
}

LemmatiseJob::LemmatiseJob(const QStringList &words, const LemmatiserFiles &files, int timeoutMs, QObject *parent)
    : Job(parent), m_words(words), m_inPath(fullPath(files.in)), m_outPath(fullPath(files.out)), m_timeoutMs(timeoutMs)
{
}

void LemmatiseJob::begin()
{
    try {
        QFile::remove(m_outPath); // an answer left from an earlier run must not pass for this one's
        writeTextFile(m_inPath, m_words, TextEncoding::Utf8Bom);
    } catch (const Error &error) {
        fail(error.message());
        return;
    }
    m_run = std::make_unique<AnalyserRun>(m_inPath, m_outPath, m_timeoutMs);
    // Connected before start(), since a failure to launch can be reported from within that call.
    connect(m_run.get(), &Job::finished, this, &LemmatiseJob::readAnswer);
    connect(m_run.get(), &Job::failed, this, &LemmatiseJob::fail);
    m_run->start();
}

void LemmatiseJob::cancel()
{
    if (m_run)
        m_run->stop();
}

void LemmatiseJob::readAnswer()
{
    try {
        // No output file is not an error: the job succeeds and the lemmas stay as they were, empty
        // on a first run.
        if (QFile::exists(m_outPath)) {
            const QByteArray answer = readFileBytes(m_outPath);
            m_lemmas = lemmasOfAnswer(answer);
            // Kept in the answer's order with repeats, braces included, so that lemmasOfForms()
            // can match the word before the brace.
            m_answerLines = splitLines(decodeUtf8(answer));
            QFile::remove(m_outPath);
        }
    } catch (const Error &error) {
        fail(error.message());
        return;
    }
    succeed();
}

TextList LemmatiseJob::lemmasOfForms(const QStringList &forms) const
{
    QSet<QString> wanted;
    for (const QString &form : forms)
        wanted.insert(form.toCaseFolded());
    TextList lemmas = TextList::sortedUnique();
    for (const QString &line : m_answerLines) {
        // A line is the word as written, then its lemmas in braces.
        const qsizetype brace = line.indexOf(u'{');
        if (wanted.contains((brace < 0 ? line : line.left(brace)).toCaseFolded()))
            lemmas.add(ExtractLemma(line));
    }
    return lemmas;
}

TextList lemmasOfAnswer(const QByteArray &answer)
{
    // Different lines can share a lemma, so the lemmas need their own duplicate check after the
    // lines have had theirs.
    const TextList lines = TextList::sortedUnique(splitLines(decodeUtf8(answer)));
    TextList lemmas = TextList::sortedUnique();
    for (const QString &line : lines.entries())
        lemmas.add(ExtractLemma(line));
    return lemmas;
}

// "стали{сталь?|стать}" is cut to "сталь?|стать", then at the bar to "сталь?", and gives "сталь".
// Without a closing brace the whole line goes through the last two steps; "{}" gives an empty
// lemma.
QString ExtractLemma(const QString &line)
{
    QString lemma = line;
    const qsizetype open = line.indexOf(u'{');
    const qsizetype close = open < 0 ? -1 : line.indexOf(u'}', open + 1);
    if (open >= 0 && close >= 0)
        lemma = line.mid(open + 1, close - open - 1);
    const qsizetype bar = lemma.indexOf(u'|');
    if (bar >= 0)
        lemma.truncate(bar);
    lemma.remove(u'?');
    return lemma;
}

// A word given twice removes two entries: words a, a turn the list a, b, a, a into b, a. Words not
// found are ignored.
void RemoveWords(const QStringList &words, QStringList &list)
{
    for (const QString &word : words) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (TextList::equal(list[i], word)) {
                list.removeAt(i);
                break;
            }
        }
    }
}
