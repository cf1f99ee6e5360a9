#pragma once

class ImportWindowFace;
class SettingsWindowFace;
class ServicesWindowFace;
class QWidget;
class Article;

// The program's windows, created once at start and living until it ends;
// each reaches the others through their faces.
struct Forms {
    QWidget *form1 = nullptr;               // main window
    QWidget *form2 = nullptr;               // headings window
    ImportWindowFace *form3 = nullptr;      // keyword import window
    SettingsWindowFace *form5 = nullptr;    // settings window
    QWidget *form6 = nullptr;               // about window
    QWidget *competitors = nullptr;         // competitor analysis window
    ServicesWindowFace *services = nullptr; // "Службы": services.ini
    QWidget *textCheck = nullptr;           // "Проверка текста"
    QWidget *clusters = nullptr;            // "Кластеры"
    QWidget *themes = nullptr;              // "Темы заголовков"
    QWidget *help = nullptr;                // "Справка": the user's guide
    Article *article = nullptr;             // the article the windows work on
};

Forms &forms();
