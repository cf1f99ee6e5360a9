/*
 * Gives the tests direct handles on the program's windows and on the controls inside them. Window
 * functions take their widget from forms(); the ...Ui() functions then look the controls up by
 * name in that widget and hand them back as a struct of plain pointers. Nothing is cached here, so
 * a later call looks everything up afresh. clickAndWait() drives a long command through LongWork's
 * running state, and download() is that same wait applied to one button.
 */
#include "testwindows.h"

#include "seams/longcommand.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

QWidget *mainWindow()
{
    return forms().form1;
}

QWidget *headingsWindow()
{
    return forms().form2;
}

QWidget *importWindow()
{
    // form3, form5 and services give their window through widget(), while the other forms convert
    // to QWidget directly.
    return forms().form3->widget();
}

QWidget *settingsWindow()
{
    return forms().form5->widget();
}

QWidget *aboutWindow()
{
    return forms().form6;
}

QWidget *competitorsWindow()
{
    return forms().competitors;
}

QWidget *textCheckWindow()
{
    return forms().textCheck;
}

ServicesWindow *servicesWindow()
{
    // The cast is unchecked, so it holds only while services->widget() really is a ServicesWindow.
    return static_cast<ServicesWindow *>(forms().services->widget());
}

MainControls mainUi()
{
    const QWidget *w = mainWindow();
    // The braces fill MainControls by position, so this order must match the struct's declaration.
    // Swapping two names of one type, such as "Button3" and "Button4", would still compile and
    // give tests the wrong button.
    return {control<QPlainTextEdit>(w, "Memo1"),
            control<QPlainTextEdit>(w, "Memo2"),
            control<QPlainTextEdit>(w, "Memo3"),
            control<QPlainTextEdit>(w, "Memo4"),
            control<QLineEdit>(w, "Edit1"),
            control<QLabel>(w, "Label1"),
            control<QLabel>(w, "Label2"),
            control<QLabel>(w, "Label3"),
            control<QLabel>(w, "Label4"),
            control<QPushButton>(w, "Button1"),
            control<QPushButton>(w, "Button3"),
            control<QPushButton>(w, "Button4"),
            control<QPushButton>(w, "Button5"),
            control<QPushButton>(w, "Button6"),
            control<QPushButton>(w, "Button7"),
            control<QMenu>(w, "N1"),
            control<QAction>(w, "N2"),
            control<QAction>(w, "N3"),
            control<QAction>(w, "N4")};
}

HeadingsControls headingsUi()
{
    const QWidget *w = headingsWindow();
    // Names differ by case here: "button2" and "Button1" are separate entries, and button2 comes
    // first because the struct declares it first.
    return {
        control<QPlainTextEdit>(w, "Memo1"), control<QPlainTextEdit>(w, "Memo2"), control<QPlainTextEdit>(w, "Memo3"),
        control<QLineEdit>(w, "Edit1"),      control<QListWidget>(w, "ListBox2"), control<QComboBox>(w, "ComboBox2"),
        control<QLabel>(w, "Label1"),        control<QLabel>(w, "Label2"),        control<QLabel>(w, "Label3"),
        control<QLabel>(w, "Label4"),        control<QPushButton>(w, "button2"),  control<QPushButton>(w, "Button1"),
        control<QPushButton>(w, "Button3"),  control<QPushButton>(w, "Button4"),  control<QPushButton>(w, "Button5"),
        control<QPushButton>(w, "Button6"),  control<QPushButton>(w, "Button7"),  control<QPushButton>(w, "RandButton"),
        control<QPushButton>(w, "add_url"),  control<QPushButton>(w, "Button8"),  control<QStatusBar>(w, "StatusBar1")};
}

QString statusText()
{
    return control<QLabel>(headingsWindow(), "StatusPanel0")->text();
}

QStringList sources()
{
    const QListWidget *list = headingsUi().ListBox2;
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

ImportControls importUi()
{
    const QWidget *w = importWindow();
    return {
        control<StringGrid>(w, "StringGrid1"), control<QLineEdit>(w, "Edit1"),     control<QLineEdit>(w, "Edit2"),
        control<QLabel>(w, "Label1"),          control<QLabel>(w, "Label2"),       control<QPushButton>(w, "Button1"),
        control<QPushButton>(w, "Button2"),    control<QPushButton>(w, "Button3"), control<QPushButton>(w, "Button4")};
}

GridModel &importGrid()
{
    return importUi().StringGrid1->grid();
}

SettingsControls settingsUi()
{
    const QWidget *w = settingsWindow();
    return {control<QLineEdit>(w, "Edit1"),         control<QLineEdit>(w, "Edit2"),
            control<QLabel>(w, "Label1"),           control<QLabel>(w, "Label2"),
            control<QRadioButton>(w, "yandexXML"),  control<QRadioButton>(w, "XMLproxyradio"),
            control<QCheckBox>(w, "CheckBox1"),     control<QCheckBox>(w, "CheckBox2"),
            control<QCheckBox>(w, "Checkxmlproxy"), control<QCheckBox>(w, "CheckBox3"),
            control<QPushButton>(w, "Button1")};
}

AboutControls aboutUi()
{
    const QWidget *w = aboutWindow();
    return {control<QLabel>(w, "Label1"), control<QLabel>(w, "Label2"), control<QLabel>(w, "Label3"),
            control<QPushButton>(w, "Button1")};
}

QString rawText(const QPlainTextEdit *memo)
{
    // The document separates its blocks with U+2029, so a memo of two lines "a" and "b" comes back
    // as "a\nb".
    return memo->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

Article &article()
{
    return *forms().article;
}

void download()
{
    clickAndWait(headingsUi().Button1);
}

void clickAndWait(QPushButton *button)
{
    // Waits for the command's end itself, not for a poll that follows it.
    QEventLoop loop;
    // Connected before the click, so an end that comes early is not missed. The loop is the
    // context object, which drops the connection when this function returns.
    QObject::connect(&LongWork::instance(), &LongWork::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    // Gives up after 120000 ms, two minutes, so a command that hangs cannot block the test run.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QTest::mouseClick(button, Qt::LeftButton);
    // A command may finish inside the click itself. Its quit() would then come before exec() and
    // have no effect, and the loop would sit until the timeout.
    if (LongWork::instance().running())
        loop.exec();
    // Fails after a timeout. QVERIFY leaves only this function, so the calling test has to expect
    // that it may carry on.
    QVERIFY(!LongWork::instance().running());
}
