#include "Unit5.h"

#include "forms.h"

TForm5::TForm5(QWidget *owner) : QWidget(owner, Qt::Window)
{
    ui.setupUi(this);
    setPixelFont(this, 14);
}
