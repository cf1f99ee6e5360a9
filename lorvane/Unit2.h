#pragma once

#include "ui_Unit2.h"

#include <QWidget>

// The headings window: query, headings, plan, sources, requirements, text size.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *owner);

    Ui::TForm2 ui;
};
