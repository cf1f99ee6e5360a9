#pragma once

#include <QByteArray>
#include <QString>

// Pages made to be costly to read, each about `bytes` long (5 MiB unless
// told): for the hostile-page bench and the fuzzers' seeds.
struct HostilePage {
    QString name;
    QByteArray html;
};

constexpr int hostilePageCount = 11;
HostilePage hostilePage(int number, qsizetype bytes = 5 * 1024 * 1024 - 1024);
