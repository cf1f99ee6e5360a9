#pragma once

#include "ui_Unit2.h"

#include <QStringList>
#include <QWidget>

class QLabel;

// The headings window: query, headings, plan, sources, requirements, text size.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *owner);

    Ui::TForm2 ui;

    void button2Click();
    void Button3Click();
    void RandButtonClick();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void add_urlClick();
    void listbox2KeyDown(int key);
    void TuClick();
    // Appends a phrase (one or several lines) to deletestop.txt.
    void WriteLog(const QString &text);

    // The search harvest "Скачать" and its stages.
    void Button1Click();
    bool LoadXML();
    bool SendMesageXMLProxy(const QString &osnova, const QString &query1, const QString &userkeys);
    void SendMesageYandex(const QString &userkeys, const QString &query1);
    void parseXML(const QString &sd, const QString &namefile);
    void SendMesageH2(const QStringList &b);

    // Panel 0 of the status bar.
    QString statusText() const;
    void setStatusText(const QString &text);
    // The entries of the source list.
    QStringList sources() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // The article title: the query, else the main window's title, else asked for.
    QString settleTitle();
    // Stage 5 of the harvest: the highlighted words into the word list.
    void mergeWordList();
    // Stages 7 to 9: the result URLs into the source list, their headings, the clean-up.
    void harvestHeadings(const QStringList &urls);

    QLabel *m_statusPanel = nullptr;
};

// Exchanges each line with a randomly drawn other one, first to last, as
// "Rand" does. Two or more lines; fewer stay as they are.
void shuffleLines(QStringList &lines, quint32 seed);

// Replaces every occurrence of the marker in the lines (joined with CR LF) by
// the source's lines, each followed by CR LF; returns the new lines.
QStringList ReplaceMarker(const QStringList &text, const QString &marker, const QStringList &source);

// The stop-phrase file's text with a phrase appended on a line of its own,
// every line break as CR LF.
QString appendPhrase(const QString &content, const QString &phrase);
