#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

// `lorvane --wordstat QUERY [--out CSV]`: the phrases Yandex Wordstat gives
// for the query through the Wordstat API of Yandex Search API ([searchapi]
// of services.ini), then their associations, as CSV: "Фраза;Показы;Тип".
class WordstatCommand {
public:
    struct Options {
        QString query;
        QString out = QStringLiteral("-"); // "-": standard output
    };

    static QList<QCommandLineOption> options();
    static bool wanted(const QCommandLineParser &parser);
    static Options read(const QCommandLineParser &parser);

    explicit WordstatCommand(const Options &options) : m_options(options) {}
    // Returns the exit status: 0 the phrases written, 1 the request failed,
    // 2 the service not set or the file not written.
    int run() const;

private:
    Options m_options;
};
