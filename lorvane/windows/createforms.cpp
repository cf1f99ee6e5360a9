/*
 * Fills the window registry and takes it down again. Order matters in both directions: the article
 * exists before the windows that take a reference to it and is deleted after them, and the main
 * window comes first because each other window is given it as owner.
 */
#include "createforms.h"

#include "article/article.h"
#include "seams/command.h"
#include "windows/aboutwindow.h"
#include "windows/clusterswindow.h"
#include "windows/competitorswindow.h"
#include "windows/forms.h"
#include "windows/headingswindow.h"
#include "windows/helpwindow.h"
#include "windows/importwindow.h"
#include "windows/mainwindow.h"
#include "windows/serviceswindow.h"
#include "windows/settingswindow.h"
#include "windows/textcheckwindow.h"
#include "windows/themeswindow.h"
#include "windows/windowlook.h"

void createForms()
{
    substituteTahoma();
    loadQtRussian();
    Forms &f = forms();
    f.article = new Article;
    auto *main = new TForm1();
    f.form1 = main;
    f.form2 = new TForm2(main, *f.article);
    f.form3 = new TForm3(main, *f.article);
    f.form5 = new TForm5(main);
    f.form6 = new TForm6(main);
    f.competitors = new CompetitorsWindow(main);
    f.services = new ServicesWindow(main);
    f.textCheck = new TextCheckWindow(main);
    f.clusters = new ClustersWindow(main);
    f.themes = new ThemesWindow(main);
    f.help = new HelpWindow(main);
    // The services window is looked up at the moment of the call, so this needs a filled registry;
    // destroyForms therefore puts an empty opener in its place.
    setServicesOpener([](const QString &section, const QString &key) { forms().services->openAt(section, key); });
}

void destroyForms()
{
    if (forms().form1)
        delete forms().form1->widget(); // owns the others
    delete forms().article;
    forms() = Forms();
    setServicesOpener({});
}
