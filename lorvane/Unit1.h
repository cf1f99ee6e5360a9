#pragma once

#include "ui_Unit1.h"

#include <QMainWindow>

class QTimer;

// The main window: keys, key phrases, the word list and the article title.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    Ui::TForm1 ui;
    QTimer *Timer1 = nullptr; // one shot; gone after its first tick

    void Button3Click();
    void Button4Click();
    void StopslovaMemo();
    void Button7Click();
    void Button1Click();
    void Button5Click();
    void Button6Click();
    void N2Click();
    void N4Click();
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // Ends the program: nothing is saved, nothing asked.
    void FormClose();
    // Reads stop.txt into the hidden Memo3 and returns its lines.
    QStringList loadStopWords();
};
