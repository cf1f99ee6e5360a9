#pragma once

// The main window, TForm1 ("Lorvane"): keys, key phrases, the word list and
// the article title; every other window opens from it.

#include "windows/faces.h"

#include <QMainWindow>
#include <memory>

namespace Ui {
class TForm1;
}
class QTimer;

// The main window: keys, key phrases, the word list and the article title.
class TForm1 : public QMainWindow, public MainWindowFace {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The face the other windows see.
    QWidget *widget() override { return this; }
    QStringList keys() const override;
    void appendKeys(const QStringList &keys) override;
    QString wordListText() const override;
    QStringList wordList() const override;
    void setWordList(const QStringList &lines) override;
    void setWordListText(const QString &text) override;
    void setWordListWaiting(bool waiting) override;
    QStringList keyPhrases() const override;
    QString articleTitle() const override;
    void setScratch(const QStringList &lines) override;
    void clearWorkspace() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void Button3Click();
    void Button4Click();
    void Button7Click();
    void Button1Click();
    void Button5Click();
    void Button6Click();
    void N2Click();
    void N4Click();
    // "Службы": the addresses and keys of the outside services.
    void N5Click();
    // "Проверка текста": the written text against the brief.
    void N6Click();
    // "Справка": the user's guide.
    void N3Click();
    void Timer1Timer();
    // "Окна": each entry shows its window.
    void connectWindowsMenu();
    // Reads stop.txt into the hidden Memo3 and returns its lines.
    QStringList loadStopWords();
    // Removes the stop words of stop.txt from the word list.
    void StopslovaMemo();

    std::unique_ptr<Ui::TForm1> ui;
    QTimer *Timer1 = nullptr; // one shot; gone after its first tick
};
