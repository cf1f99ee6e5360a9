#include "Unit3.h"

#include "forms.h"
#include "services.h"

TForm3::TForm3(QWidget *owner) : QWidget(owner, Qt::Window)
{
    ui.setupUi(this);
    setPixelFont(this, 11);
    move(439, 185);
    setWindowTitle(windowTitle() + serviceSetting(QStringLiteral("keywords"), QStringLiteral("csv_service_domain")));
}
