#pragma once

#include "ui_Unit5.h"

#include <QWidget>

// The settings window; its controls are the live settings.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget *owner);

    Ui::TForm5 ui;
};
