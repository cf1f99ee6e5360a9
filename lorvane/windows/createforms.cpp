/*
 * Builds the program's windows around one shared article and later takes them down. createForms()
 * enters the windows in the registry behind forms(), where they look one another up, and hands the
 * article, the main window as owner and the settings to the constructors that need them.
 * destroyForms() leans on Qt's parent ownership and then empties the registry.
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
    Article &article = *f.article;
    auto *main = new TForm1(article);
    // The settings window is made first, as the others read it, and joins
    // the main window's windows in its place.
    auto *settings = new TForm5(nullptr);
    main->useSettings(*settings);
    f.form1 = main;
    f.form2 = new TForm2(main, article, *settings);
    auto *import = new TForm3(main, article, *settings);
    f.form3 = import;
    // The flags are passed along because setParent() with the parent alone clears them, which
    // would turn the window into a child drawn inside the main one.
    settings->setParent(main, settings->windowFlags());
    f.form5 = settings;
    f.form6 = new TForm6(main);
    f.competitors = new CompetitorsWindow(main, article);
    f.services = new ServicesWindow(main);
    f.textCheck = new TextCheckWindow(main, article);
    f.clusters = new ClustersWindow(main, article, *import, *settings);
    f.themes = new ThemesWindow(main, article);
    f.help = new HelpWindow(main);
    setServicesOpener([](const QString &section, const QString &key) { forms().services->openAt(section, key); });
}

void destroyForms()
{
    // The windows hold references to the article, so they go before it.
    if (forms().form1)
        delete forms().form1; // owns the others
    delete forms().article;
    forms() = Forms();
    setServicesOpener({});
}
