#include "Unit6.h"

#include "command.h"
#include "desktop.h"
#include "forms.h"
#include "windowfont.h"
#include "services.h"

#include <QMouseEvent>

TForm6::TForm6(QWidget *owner) : QWidget(owner, Qt::Window)
{
    ui.setupUi(this);
    setWindowFont(this, 11);
    setPixelFont(ui.Label1, 19);
    setPixelFont(ui.Label2, 19);
    setPixelFont(ui.Label3, 16);
    ui.Label3->setStyleSheet(QStringLiteral("color: blue;"));
    ui.Label3->setCursor(Qt::PointingHandCursor);
    ui.Label3->installEventFilter(this);
    connectCommand(ui.Button1, this, &TForm6::Button1Click);
    runCommand([this] { FormCreate(); });
    fitCaptions(this);
}

void TForm6::FormCreate()
{
    QFont link = ui.Label3->font();
    link.setUnderline(true);
    ui.Label3->setFont(link);
}

bool TForm6::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.Label3 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        runCommand([this] { Label3Click(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm6::Label3Click()
{
    Desktop::instance().openUrl(requireServiceSetting(QStringLiteral("about"), QStringLiteral("publisher_site"))
                                + QStringLiteral("/seo/lorvane/"));
}

void TForm6::Button1Click()
{
    hide();
}
