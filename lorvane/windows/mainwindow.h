#pragma once

// The main window, TForm1 ("Lorvane"): keys, key phrases, the word list and
// the article title; every other window opens from it.

#include <QMainWindow>
#include <memory>

namespace Ui {
class TForm1;
}
class QTimer;
class Article;
class SettingsWindowFace;

// The main window: keys, key phrases, the word list and the article title.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(Article &article);
    ~TForm1() override;

    // The settings window whose controls Timer1 fills from Setting.ini.
    void useSettings(SettingsWindowFace &settings) { m_settings = &settings; }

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
    // Reads stop.txt into the hidden scratch text and returns its lines.
    QStringList loadStopWords();
    // Removes the stop words of stop.txt from the word list.
    void StopslovaMemo();

    std::unique_ptr<Ui::TForm1> ui;
    Article &m_article;
    SettingsWindowFace *m_settings = nullptr;
    QTimer *Timer1 = nullptr; // one shot; gone after its first tick
};
