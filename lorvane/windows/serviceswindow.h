#pragma once

#include "windows/faces.h"

#include <QHash>
#include <QWidget>

struct ServiceField;

class IniText;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// "Службы": the addresses and keys of services.ini, a field each, grouped by
// section; "Проверить" tries an address, "Сохранить" writes the file.
class ServicesWindow : public QWidget, public ServicesWindowFace {
    Q_OBJECT
public:
    explicit ServicesWindow(QWidget *owner);

    // The face the other windows see.
    QWidget *widget() override { return this; }
    void openAt(const QString &section, const QString &key) override;

    // A field by its section and key, for tests.
    QLineEdit *field(const QString &section, const QString &key) const;
    QPushButton *checkButton(const QString &section, const QString &key) const;
    QLabel *checkResult(const QString &section, const QString &key) const;
    QPushButton *saveButton() const { return m_save; }

private:
    struct Row {
        QLineEdit *edit = nullptr;
        QPushButton *check = nullptr;
        QLabel *result = nullptr;
        QString loaded; // the value the field was filled with from the file
    };

    QWidget *buildGroups();
    void addRow(QGridLayout *grid, int &line, const ServiceField &field);
    // Fills the fields from services.ini, unless something typed is not saved yet.
    void load();
    void save();
    void check(const QString &fieldId);
    void chooseCaFile();
    // services.ini as it is on disk now, with the value of each field the
    // user changed since it was loaded written in: a key edited elsewhere in
    // the meantime keeps its new value.
    IniText typedIni() const;
    QLineEdit *editOf(const ServiceField &field) const;

    QHash<QString, Row> m_rows; // by "section/key"
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_saved = nullptr;
    bool m_edited = false;
};
