// The settings window, TForm5 ("Настройки"), and Setting.ini.
#include "settingswindow.h"
#include "ui_settingswindow.h"

#include "seams/command.h"
#include "settings/folders.h"
#include "settings/programsettings.h"
#include "settings/services.h"
#include "windows/windowlook.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The path serves Button1Click as a test that the file exists; the values themselves pass through
// readProgramSettings and writeProgramSettings.
QString settingsPath()
{
    return folders().programFile(QStringLiteral("Setting.ini"));
}

} // namespace

// The controls start as the form defines them; the values of Setting.ini come in with a later call
// of loadSettings.
TForm5::TForm5(QWidget *owner) : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TForm5>())
{
    ui->setupUi(this);
    setWindowFont(this, 14);
    setPixelFont(ui->Label1, 19);
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui->Edit1, ui->CheckBox1, ui->CheckBox2, ui->Checkxmlproxy, ui->CheckBox3})
        setPixelFont(w, 16);

    // Read here and not again, so an endpoint changed in services.ini shows in Label2 when the
    // window is next constructed. An address without a scheme parses as a bare path with an empty
    // host and takes the first branch too.
    const QUrl endpoint(serviceSettings().value(QStringLiteral("search"), QStringLiteral("xmlproxy_endpoint")));
    if (endpoint.host().isEmpty()) {
        ui->Label2->setText(QStringLiteral("Служба XMLProxy не задана: её адрес ставится в services.ini, "
                                           "раздел [search], ключ xmlproxy_endpoint"));
    } else {
        // Scheme, host and port remain, so a login or a key carried in the address does not reach
        // the label.
        const QString site =
            endpoint.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                .toString();
        ui->Label2->setText(QStringLiteral("Использовать ") + endpoint.host() + QStringLiteral(" . Скопируйте из ")
                            + site + QStringLiteral("/queries ваш url для совершения запроса:"));
    }
    fitCaptions(this);

    connectCommand(ui->Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
}

// Defined here because the header only forward-declares Ui::TForm5, and unique_ptr needs the
// complete type to delete it.
TForm5::~TForm5() = default;

bool TForm5::xmlProxyMode() const
{
    return ui->Checkxmlproxy->isChecked();
}

QString TForm5::userSearchAddress() const
{
    return ui->Edit1->text();
}

bool TForm5::broadFrequency() const
{
    return ui->CheckBox1->isChecked();
}

bool TForm5::openBriefFolder() const
{
    return ui->CheckBox2->isChecked();
}

bool TForm5::analyseCompetitors() const
{
    return ui->CheckBox3->isChecked();
}

void TForm5::Button1Click()
{
    // When the write is skipped the window still hides, and the controls keep their values for the
    // rest of the run.
    if (!ui->Edit1->text().isEmpty() && QFileInfo(settingsPath()).isFile()) {
        writeProgramSettings({.xml = ui->Edit1->text(),
                              .xmlproxy = ui->Edit2->text(),
                              .proxyxml = ui->XMLproxyradio->isChecked(),
                              .wordstat = ui->CheckBox1->isChecked(),
                              .papka = ui->CheckBox2->isChecked(),
                              .galka = ui->Checkxmlproxy->isChecked(),
                              .konkurenty = ui->CheckBox3->isChecked(),
                              .searchapi = ui->Checksearchapi->isChecked()});
    }
    hide();
}

void TForm5::loadSettings()
{
    // Without settings to read, the controls stay as they are.
    const std::optional<ProgramSettings> settings = readProgramSettings();
    if (!settings)
        return;
    ui->Edit1->setText(settings->xml);
    ui->Edit2->setText(settings->xmlproxy);
    // A missing proxyxml counts as false. The other button is checked instead of unchecking this
    // one, since an exclusive group keeps its checked button until another takes over.
    if (settings->proxyxml.value_or(false))
        ui->XMLproxyradio->setChecked(true); // clears yandexXML: both are one group
    else
        ui->yandexXML->setChecked(true);
    ui->CheckBox1->setChecked(settings->wordstat);
    ui->CheckBox2->setChecked(settings->papka);
    ui->Checkxmlproxy->setChecked(settings->galka);
    ui->CheckBox3->setChecked(settings->konkurenty);
    ui->Checksearchapi->setChecked(settings->searchapi);
}

bool TForm5::searchApiMode() const
{
    return ui->Checksearchapi->isChecked();
}
