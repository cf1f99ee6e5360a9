#pragma once

#include "check/textcheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The figures of a text check in words: what the command line prints,
// "Сохранить отчёт" writes and the window shows.

// Flesch's reading ease in words: "очень легко" (90 and over), "легко" (80),
// "довольно легко" (70), "обычный текст" (60), "довольно трудно" (50),
// "трудно" (30), "очень трудно" (below 30).
QString easeWords(double flesch);

// "Читаемость: индекс Флеша 54,3 (довольно трудно); предложений: 40, длиннее
// 25 слов: 3; абзацев длиннее 150 слов: 1".
QString readabilityLine(const Readability &readability);
// "Уникальность относительно конкурентов: 94 %", then a line for each page
// that shares any of it ("  https://… — 6 %"); without a figure, "—" and why (see TextCheck::noUniqueness).
QStringList uniquenessLines(const TextCheck &check);
// "Стиль (stil.txt): является — 3, в рамках — 1", or that nothing or no list was found.
QString styleLine(const std::optional<QList<StyleHit>> &style);
// "Ключи по тексту: первый — в предложении 2 из 40; самый длинный отрезок без
// ключей — 12 из 40 предложений (30,0 %)", or that no key occurs; none when
// the brief has no keys.
std::optional<QString> spreadLine(const std::optional<KeySpread> &spread, int sentences);

// The terms the draft's title and headings lack (see ZoneCheck), a line a zone; none when it lacks none.
QStringList zoneLines(const TextCheck &check);

// The figures as lines of Russian text. `briefName` names the brief checked against.
QStringList reportLines(const TextCheck &check, const QString &briefName);
// The figures as one JSON object (UTF-8).
QByteArray reportJson(const TextCheck &check);
