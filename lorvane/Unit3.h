#pragma once

#include "ui_Unit3.h"

#include <QWidget>

// The keyword import window: the keyword grid, its query and threshold.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget *owner);

    Ui::TForm3 ui;
    GridModel &grid() { return ui.StringGrid1->grid(); }
};
