#include "createforms.h"

#include "aboutwindow.h"
#include "clusterswindow.h"
#include "command.h"
#include "competitorswindow.h"
#include "forms.h"
#include "headingswindow.h"
#include "helpwindow.h"
#include "importwindow.h"
#include "mainwindow.h"
#include "programvalues.h"
#include "serviceswindow.h"
#include "settingswindow.h"
#include "textcheckwindow.h"
#include "themeswindow.h"
#include "windowlook.h"

void createForms()
{
    substituteTahoma();
    resetProgramValues();
    Forms &f = forms();
    auto *main = new TForm1();
    f.form1 = main;
    f.form2 = new TForm2(main);
    f.form3 = new TForm3(main);
    f.form5 = new TForm5(main);
    f.form6 = new TForm6(main);
    f.competitors = new CompetitorsWindow(main);
    f.services = new ServicesWindow(main);
    f.textCheck = new TextCheckWindow(main);
    f.clusters = new ClustersWindow(main);
    f.themes = new ThemesWindow(main);
    f.help = new HelpWindow(main);
    setServicesOpener([](const QString &section, const QString &key) { forms().services->openAt(section, key); });
}

void destroyForms()
{
    if (forms().form1)
        delete forms().form1->widget(); // owns the others
    forms() = Forms();
    setServicesOpener({});
}
