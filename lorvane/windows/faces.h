#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QWidget;

// What a window offers the others beyond the article they share (the
// import's grid, the settings, the services file). A member reads or writes
// its control at the moment it is called; no window reaches into another's
// controls.

class ImportWindowFace {
public:
    virtual ~ImportWindowFace() = default;
    virtual QWidget *widget() = 0;
    // The keys of the grid with their frequencies (the column the pick
    // uses), or only the picked ones once "Выбирать только ключи больше"
    // was applied; and which of the two, in words.
    virtual QList<std::pair<QString, int>> keysForClusters() const = 0;
    virtual QString keysForClustersSource() const = 0;
};

class SettingsWindowFace {
public:
    virtual ~SettingsWindowFace() = default;
    virtual QWidget *widget() = 0;
    // Search requests go through XMLProxy with the program's own account.
    virtual bool xmlProxyMode() const = 0;
    // The user's own Yandex XML request address (the direct mode).
    virtual QString userSearchAddress() const = 0;
    // Bukvarix tables are read by their broad frequency column.
    virtual bool broadFrequency() const = 0;
    // The brief folder opens after a brief is written.
    virtual bool openBriefFolder() const = 0;
    // "Скачать" also reads the top pages for the competitor analysis.
    virtual bool analyseCompetitors() const = 0;
    // Every search goes through Yandex Search API v2, whatever xmlProxyMode() says.
    virtual bool searchApiMode() const = 0;
    // Fills the controls from Setting.ini, when it exists.
    virtual void loadSettings() = 0;
};

class ServicesWindowFace {
public:
    virtual ~ServicesWindowFace() = default;
    virtual QWidget *widget() = 0;
    // Shows "Службы" with the field of that key of services.ini in focus
    // (the first field when none is named).
    virtual void openAt(const QString &section, const QString &key) = 0;
};
