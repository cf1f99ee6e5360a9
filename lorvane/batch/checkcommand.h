#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <cstdio>

// `lorvane --check TEXT --brief BRIEF.json [--json]`: the text check of the
// window "Проверка текста" with no window and no display. Prints the figures
// as Russian lines, or as one JSON object; the style list is stil.txt of
// the working folder, the brief's pages the .pages.json beside it. Returns
// the exit status: 0 when
// the size, every recommended word and every key are within range, 1 when
// something is not, 2 when a file cannot be read.
int runCheck(const QString &textPath, const QString &briefPath, bool json, std::FILE *out);

// The command of `--check`, its options read from the command line.
class CheckCommand {
public:
    struct Options {
        QString textFile;
        QString briefFile;
        bool json = false;
    };

    // Its own options, with their help.
    static QList<QCommandLineOption> options();
    // Whether the line asks for it: any of its options.
    static bool wanted(const QCommandLineParser &parser);
    // Its options; fails with a UsageError when one is missing or another command's is given.
    static Options read(const QCommandLineParser &parser);

    explicit CheckCommand(const Options &options) : m_options(options) {}
    // The check on `out`, in the folders set up; returns the exit status as runCheck() does.
    int run(std::FILE *out) const;

private:
    Options m_options;
};
