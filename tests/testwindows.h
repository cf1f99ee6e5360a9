#pragma once

#include "article/article.h"
#include "seams/desktop.h"
#include "windowcheck.h"
#include "windows/faces.h"
#include "windows/forms.h"
#include "windows/serviceswindow.h"
#include "windows/stringgrid.h"
#include "windows/windowlook.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QWidget>

// Records what the program asks of the desktop instead of doing it.
class RecordingDesktop : public Desktop {
public:
    RecordingDesktop() { Desktop::setInstance(this); }
    ~RecordingDesktop() override { Desktop::setInstance(nullptr); }

    void openUrl(const QString &address) override { calls << QStringLiteral("open ") + address; }
    void playSound(const QString &path) override { calls << QStringLiteral("play ") + path; }
    void stopSound() override { calls << QStringLiteral("stop"); }
    bool closeWindowByTitle(const QString &title, int timeoutMs) override
    {
        calls << QStringLiteral("close %1 %2").arg(title).arg(timeoutMs);
        return false;
    }

    QStringList calls;
};

// A text box's text exactly as it holds it, lines joined by line feeds:
// no-break spaces and line separators stay (toPlainText() changes them).
QString rawText(const QPlainTextEdit *memo);

// "Скачать" of the headings window, waited for until the query has ended
// (its results shown, or its error).
void download();
// A click on a command that runs long, waited for until it has ended.
void clickAndWait(QPushButton *button);

// The article the windows work on.
Article &article();

// The windows of the program, and their controls by name.
QWidget *mainWindow();
QWidget *headingsWindow();
QWidget *importWindow();
QWidget *settingsWindow();
QWidget *aboutWindow();
QWidget *competitorsWindow();
ServicesWindow *servicesWindow();
QWidget *textCheckWindow();

struct MainControls {
    QPlainTextEdit *Memo1, *Memo2, *Memo3, *Memo4;
    QLineEdit *Edit1;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QPushButton *Button1, *Button3, *Button4, *Button5, *Button6, *Button7;
    QMenu *N1;
    QAction *N2, *N3, *N4;
};
MainControls mainUi();

struct HeadingsControls {
    QPlainTextEdit *Memo1, *Memo2, *Memo3;
    QLineEdit *Edit1;
    QListWidget *ListBox2;
    QComboBox *ComboBox2;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QPushButton *button2, *Button1, *Button3, *Button4, *Button5, *Button6, *Button7, *RandButton, *add_url, *Button8;
    QStatusBar *StatusBar1;
};
HeadingsControls headingsUi();
// The headings window's status text (panel 0 of its status bar) and source list.
QString statusText();
QStringList sources();

struct ImportControls {
    StringGrid *StringGrid1;
    QLineEdit *Edit1, *Edit2;
    QLabel *Label1, *Label2;
    QPushButton *Button1, *Button2, *Button3, *Button4;
};
ImportControls importUi();
// The import window's grid.
GridModel &importGrid();

struct SettingsControls {
    QLineEdit *Edit1, *Edit2;
    QLabel *Label1, *Label2;
    QRadioButton *yandexXML, *XMLproxyradio;
    QCheckBox *CheckBox1, *CheckBox2, *Checkxmlproxy, *CheckBox3;
    QPushButton *Button1;
};
SettingsControls settingsUi();

struct AboutControls {
    QLabel *Label1, *Label2, *Label3;
    QPushButton *Button1;
};
AboutControls aboutUi();
