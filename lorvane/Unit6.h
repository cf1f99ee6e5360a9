#pragma once

#include "ui_Unit6.h"

#include <QWidget>

// The about window, with the link to the project page.
class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(QWidget *owner);

    Ui::TForm6 ui;

    void Label3Click();
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The link line gets its underline, added to its plain style.
    void FormCreate();
};
