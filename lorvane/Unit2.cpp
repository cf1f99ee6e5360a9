#include "Unit2.h"

#include "forms.h"

TForm2::TForm2(QWidget *owner) : QWidget(owner, Qt::Window)
{
    ui.setupUi(this);
    setPixelFont(this, 14);
    move(110, 185);
}
