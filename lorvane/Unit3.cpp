#include "Unit3.h"

#include "forms.h"
#include "services.h"

TForm3::TForm3(QWidget *owner) : QWidget(owner, Qt::Window)
{
    ui.setupUi(this);
    setPixelFont(this, 11);
    for (QWidget *label : {ui.Label1, ui.Label2}) {
        setPixelFont(label, 16);
        label->adjustSize();
    }
    for (QWidget *button : {ui.Button1, ui.Button2, ui.Button3})
        setPixelFont(button, 13);
    move(439, 185);

    QString domain = serviceSetting(QStringLiteral("keywords"), QStringLiteral("csv_service_domain"));
    if (domain.isEmpty())
        domain = QStringLiteral("CSV");
    setWindowTitle(QStringLiteral("Импорт из Буквариса или ") + domain);
    ui.Button3->setText(QStringLiteral("Импорт csv(") + domain + u')');
}
