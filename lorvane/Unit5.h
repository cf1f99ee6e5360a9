#pragma once

#include "ui_Unit5.h"

#include <QWidget>

// The settings window. Its controls are the live settings: every command reads
// the control it needs when it needs it. Setting.ini carries them between runs.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget *owner);

    Ui::TForm5 ui;

    // "Сохранить": writes the controls into Setting.ini (when Edit1 is not
    // empty and the file exists), then hides the window.
    void Button1Click();
    // Fills the controls from Setting.ini, when it exists.
    void loadSettings();
};
