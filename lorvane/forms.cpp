/*
 * Sets up the font and program values before building the windows, keeps the windows in one shared
 * Forms, and clears its pointers once form1 is deleted.
 */
#include "forms.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "programvalues.h"
#include "windowfont.h"

Forms &forms()
{
    static Forms instance;
    return instance;
}

void createForms()
{
    substituteTahoma();
    resetProgramValues();
    Forms &f = forms();
    // Comes first because the four others take it as their constructor argument.
    f.form1 = new TForm1();
    f.form2 = new TForm2(f.form1);
    f.form3 = new TForm3(f.form1);
    f.form5 = new TForm5(f.form1);
    f.form6 = new TForm6(f.form1);
}

void destroyForms()
{
    delete forms().form1; // owns the others
    forms() = Forms();
}

void showWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
