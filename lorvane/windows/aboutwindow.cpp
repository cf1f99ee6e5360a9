// The about window, TForm6 ("О программе Lorvane").
#include "aboutwindow.h"
#include "ui_aboutwindow.h"

#include "seams/command.h"
#include "seams/desktop.h"
#include "settings/services.h"
#include "windows/windowlook.h"

#include <QMouseEvent>

// Builds the window and turns a plain label into a link: a left button release on Label3 opens the
// project page, whose address starts with the publisher's site from the service settings.
// FormCreate() runs after the fonts are set, since it builds on them.
TForm6::TForm6(QWidget *owner) : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TForm6>())
{
    ui->setupUi(this);
    setWindowFont(this, 11);
    setPixelFont(ui->Label1, 19);
    setPixelFont(ui->Label2, 19);
    setPixelFont(ui->Label3, 16);
    ui->Label3->setStyleSheet(QStringLiteral("color: blue;"));
    ui->Label3->setCursor(Qt::PointingHandCursor);
    connectEventCommand(ui->Label3, QEvent::MouseButtonRelease, [this](QEvent *event) {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        Label3Click();
        return true;
    });
    connectCommand(ui->Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    runCommand([this] { FormCreate(); });
    fitCaptions(this);
}

void TForm6::FormCreate()
{
    // A copy of the label's present font, so the underline keeps the size set in the constructor.
    QFont link = ui->Label3->font();
    link.setUnderline(true);
    ui->Label3->setFont(link);
}

// Defined here, where Ui::TForm6 is complete, as unique_ptr needs to delete it.
TForm6::~TForm6() = default;

void TForm6::Label3Click()
{
    Desktop::instance().openUrl(serviceSettings().require(QStringLiteral("about"), QStringLiteral("publisher_site"))
                                + QStringLiteral("/seo/lorvane/"));
}

void TForm6::Button1Click()
{
    hide();
}
