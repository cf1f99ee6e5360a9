#pragma once

#include "job.h"
#include "text/textlist.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

// The files the lemmatiser bridge exchanges with the analyser.
struct LemmatiserFiles {
    QString in;
    QString out;
};
// in.txt and out.txt of the working folder, as the windows use them.
LemmatiserFiles workingLemmatiserFiles();

// How long the analyser may take.
constexpr int lemmatiserTimeoutMs = 30000;

// One run of the analyser, mystem.exe from the program folder, on the
// absolute paths of its exchange files, as a job: finished() when it exited
// well; failed() with "Ошибка лемматизации: <reason>" when it is missing,
// fails to start, exits with an error or runs longer than timeoutMs;
// stop() kills it.
class AnalyserRun : public Job {
    Q_OBJECT
public:
    AnalyserRun(const QString &inPath, const QString &outPath, int timeoutMs, QObject *parent = nullptr);
    ~AnalyserRun() override;

protected:
    void begin() override;
    void cancel() override;

private:
    void exited();
    void stopAnalyser();

    QProcess m_process;
    QTimer m_timeout;
    int m_timeoutMs;
};

// The lemmatiser bridge as a job: in.txt written, the analyser run, out.txt
// read, as Lemmatize() does; lemmas() once finished().
class LemmatiseJob : public Job {
    Q_OBJECT
public:
    LemmatiseJob(const QStringList &words, const LemmatiserFiles &files, int timeoutMs = lemmatiserTimeoutMs,
                 QObject *parent = nullptr);

    const TextList &lemmas() const { return m_lemmas; }
    // The lemmas of the answer's lines for these word forms (without regard
    // to case): what those words alone would have given.
    TextList lemmasOfForms(const QStringList &forms) const;

protected:
    void begin() override;
    void cancel() override;

private:
    void readAnswer();

    QStringList m_words;
    QString m_inPath;
    QString m_outPath;
    int m_timeoutMs;
    std::unique_ptr<AnalyserRun> m_run;
    TextList m_lemmas = TextList::sortedUnique();
    QStringList m_answerLines;
};

// Fails as the bridge would when there is no analyser program to start.
void checkLemmatiser();

// The lemmas of the analyser's answer (out.txt: UTF-8, a byte-order mark
// allowed): its lines sorted without duplicates, one lemma from each, sorted
// without duplicates.
TextList lemmasOfAnswer(const QByteArray &answer);

// The lemma of one answer line "word{lemma1|lemma2}": the first lemma,
// without question marks; a line without braces is taken whole.
QString ExtractLemma(const QString &line);

// Removes from the list, for each word in order, the first entry equal to it.
void RemoveWords(const QStringList &words, QStringList &list);
