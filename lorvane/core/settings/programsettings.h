#pragma once

#include <QString>
#include <optional>

// Setting.ini in the program folder, section [Url]: what the settings window
// shows and saves. A flag is on only when its value is exactly "true".
struct ProgramSettings {
    QString xml = QStringLiteral("nety");      // the user's own search request address
    QString xmlproxy = QStringLiteral("nety"); // the XMLProxy address field
    std::optional<bool> proxyxml;              // which request field is chosen; none before the first save
    bool wordstat = false;                     // broad frequency
    bool papka = true;                         // open the brief folder after a brief
    bool galka = true;                         // search through the program's XMLProxy account
    bool konkurenty = true;                    // read and analyse the competitors' pages; on when absent
    int klasterDni = 14;                       // days a key's stored results serve the clusters
    bool searchapi = false;                    // search through Yandex Search API v2; off when absent
};

// The settings the file holds; nothing when there is no such file (the
// defaults above are then the settings window's own).
std::optional<ProgramSettings> readProgramSettings();
// Writes every key of the settings window (klaster_dni is the clusters
// window's own). Fails with "Unable to write to <path>".
void writeProgramSettings(const ProgramSettings &settings);
// Writes klaster_dni alone (into a file of the default settings when there is none).
void writeClusterDays(int days);
