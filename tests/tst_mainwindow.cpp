/*
 * Drives the program's real windows with clicks, keys and menu commands and checks what the user
 * would see. Each test row starts with a new set of windows, which init builds on top of temporary
 * folders and a recording desktop, and which cleanup destroys first. The tests reach windows and
 * controls through accessors such as mainWindow() and mainUi(), so pointers taken from them hold
 * until the forms are destroyed. Effects outside the windows are read from Dialogs::shown() and
 * from the desktop's list of calls.
 */
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windowcheck.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>

// The next widget that Tab moves the focus to.
QWidget *nextTabStop(QWidget *widget)
{
    // The body runs before the test, so the search starts after the given widget. The focus chain
    // is a ring: the loop ends once it meets a widget that accepts Tab, and the window must have
    // one. isVisibleTo leaves out hidden controls even while the window itself is not shown.
    do
        widget = widget->nextInFocusChain();
    while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(widget->window()));
    return widget;
}

// Lets ArticleText travel in a QVariant, which is how Qt Test stores the column of that type in
// controlsShowTheArticle_data.
Q_DECLARE_METATYPE(ArticleText)

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before, and cleanup after, each test function and each of its data rows,
    // so no row sees the windows of another.
    void init();
    void cleanup();
    void windowsCreatedInOrderAndOwned();
    void controls_data();
    void controls();
    void tabOrder();
    void addSelectedKeysThroughClipboard_data();
    void addSelectedKeysThroughClipboard();
    void addFailsWhenTheClipboardIsTaken();
    void clearEmptiesOnlyTheKeys();
    void commandsShowWindowsAndBringThemToFront();
    void windowsMenuOpensEveryWindow_data();
    void windowsMenuOpensEveryWindow();
    void qtDialogsSpeakRussian();
    void hiddenWindowsKeepTheirContents();
    void controlsShowTheArticle_data();
    void controlsShowTheArticle();
    void helpMenuDoesNothing();
    void timerFiresOnceAfterStart();
    void aboutLinkOpensProjectPage();
    void aboutLinkWithoutSiteNamesTheMissingKey();
    void closingMainWindowEndsProgram();
    void captionsFitTheirControls();
    void noControlOverAnother_data();
    void noControlOverAnother();
    void tabLeavesTheTextBoxes_data();
    void tabLeavesTheTextBoxes();

private:
    // Gives the tests their paths: program() for files such as services.ini that the program looks
    // for beside itself, work() for the user's own files.
    std::unique_ptr<TempFolders> m_dirs;
    // Its calls list holds what the program asked of the desktop, for example an "open" entry with
    // the address of a page.
    std::unique_ptr<RecordingDesktop> m_desktop;
};

void MainWindowTest::init()
{
    // The windows come last, so that the folders, the recording desktop and the scripted dialogs
    // are in place before any window code runs.
    m_dirs = std::make_unique<TempFolders>();
    m_desktop = std::make_unique<RecordingDesktop>();
    Dialogs::setScripted(true);
    createForms();
}

void MainWindowTest::cleanup()
{
    // The reverse of init: the windows go first, while the folders and the desktop they may still
    // use exist.
    destroyForms();
    m_desktop.reset();
    m_dirs.reset();
}

void MainWindowTest::windowsCreatedInOrderAndOwned()
{
    QWidget *main = mainWindow();
    // children() also lists layouts, actions and ordinary controls; isWindow() keeps the separate
    // windows. Qt lists children in the order they were added, so the comparison checks both who
    // owns the windows and the order of their creation.
    QList<QWidget *> owned;
    for (QObject *child : main->children()) {
        if (auto *w = qobject_cast<QWidget *>(child); w && w->isWindow())
            owned << w;
    }
    // The five in their order, then the competitor analysis window, "Службы", "Проверка текста",
    // "Кластеры", "Темы заголовков" and "Справка".
    QCOMPARE(owned,
             (QList<QWidget *>{headingsWindow(), importWindow(), settingsWindow(), aboutWindow(), competitorsWindow(),
                               servicesWindow(), textCheckWindow(), forms().clusters, forms().themes, forms().help}));
    QCOMPARE(headingsWindow()->windowTitle(), u"Парсинг h2-h3"_qs);
    QCOMPARE(settingsWindow()->windowTitle(), u"Настройки"_qs);
    QCOMPARE(aboutWindow()->windowTitle(), u"О программе Lorvane"_qs);
    QVERIFY(importWindow()->windowTitle().startsWith(u"Импорт из Буквариса или "_qs));
    for (QWidget *w : owned)
        QVERIFY(!w->isVisible());
    // The state is set before the window is ever shown. pixelSize() gives -1 for a font set in
    // points, so the next check also proves that the size is given in pixels.
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    QCOMPARE(main->font().pixelSize(), 14);
    QCOMPARE(settingsWindow()->size(), QSize(834, 414));
    QCOMPARE(aboutWindow()->size(), QSize(505, 231));
}

void MainWindowTest::controls_data()
{
    // An empty text means a control without a caption to compare, and it also selects the stricter
    // check of the geometry in controls(). The names are object names.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("Label2") << u"Label2"_qs << u"Ключи"_qs << QString() << QRect(30, 30, 60, 24) << 20;
    QTest::newRow("Memo1") << u"Memo1"_qs << QString() << u"Ключи"_qs << QRect(10, 60, 440, 381) << 14;
    QTest::newRow("Button7") << u"Button7"_qs << u"Добавить"_qs << u"Переносит выделенный ключ в ключевые фразы"_qs
                             << QRect(458, 58, 115, 51) << 14;
    QTest::newRow("Button1") << u"Button1"_qs << u"Очистить"_qs << QString() << QRect(457, 156, 116, 45) << 14;
    QTest::newRow("Label3") << u"Label3"_qs << u"Ключевые фразы"_qs << QString() << QRect(610, 30, 161, 24) << 20;
    QTest::newRow("Memo4") << u"Memo4"_qs << QString()
                           << u"ключи которые необходимо вписать в текст (добавляются в тз)"_qs
                           << QRect(580, 60, 341, 381) << 14;
    QTest::newRow("Label4") << u"Label4"_qs << u"Уникальные слова + LSI"_qs << QString() << QRect(1010, 30, 225, 24)
                            << 20;
    QTest::newRow("Memo2")
        << u"Memo2"_qs << QString()
        << u"Сюда добавляются LSI слова и результат клика по кнопке \"Уникальные слова из ключей\" "_qs
        << QRect(990, 70, 371, 371) << 14;
    // The one row with neither caption nor hint. tabOrder finds this box hidden, yet its place and
    // font are still held to the design.
    QTest::newRow("Memo3") << u"Memo3"_qs << QString() << QString() << QRect(950, 493, 118, 121) << 14;
    QTest::newRow("Label1") << u"Label1"_qs << u"Название статьи(оно же и название файла)"_qs << QString()
                            << QRect(10, 460, 407, 24) << 20;
    QTest::newRow("Edit1") << u"Edit1"_qs << QString() << QString() << QRect(10, 499, 371, 25) << 14;
    QTest::newRow("Button6") << u"Button6"_qs << u"Ключевые слова"_qs << QString() << QRect(20, 543, 201, 51) << 14;
    QTest::newRow("Button5") << u"Button5"_qs << u"Загрузить h2-h4"_qs << QString() << QRect(229, 545, 152, 48) << 14;
    QTest::newRow("Button3") << u"Button3"_qs << u"Уникальные слова из ключей"_qs << QString()
                             << QRect(418, 542, 243, 51) << 14;
    QTest::newRow("Button4") << u"Button4"_qs << u"Стоп слова"_qs
                             << u"Удаляет стоп слова (stop.txt) из \"Уникальные слова и LSI\""_qs
                             << QRect(710, 545, 141, 46) << 14;
}

void MainWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(QRect, geometry);
    QFETCH(int, fontPixels);
    // The search starts at the main window because names repeat between windows: the headings
    // window has its own Memo1 and Edit1.
    auto *widget = mainWindow()->findChild<QWidget *>(name);
    QVERIFY(widget);
    // Controls without a caption must match the rectangle exactly. Those with one go through
    // placedAsDesigned instead, which takes the designed rectangle as its measure.
    if (text.isEmpty())
        QCOMPARE(widget->geometry(), geometry);
    else
        QVERIFY(placedAsDesigned(widget, geometry));
    QCOMPARE(widget->toolTip(), hint);
    QCOMPARE(widget->font().pixelSize(), fontPixels);
    // Labels and buttons share no class with a text() method, but both have a "text" property, so
    // one line reads either.
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);
    // Long lines are not wrapped, so what the user sees as one line is one line of the list.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        QVERIFY(memo->toPlainText().isEmpty());
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
}

void MainWindowTest::tabOrder()
{
    QWidget *f = mainWindow();
    const MainControls fUi = mainUi();
    f->show();
    // The order is not the one on the screen: it starts with the title box and ends with the two
    // buttons for the keys. The hidden Memo3 is not in it.
    const QList<QWidget *> expected{fUi.Edit1,   fUi.Memo1,   fUi.Memo2, fUi.Button3, fUi.Button4,
                                    fUi.Button5, fUi.Button6, fUi.Memo4, fUi.Button7, fUi.Button1};
    // Ten controls give nine steps. The step from the last control back to the first is not
    // compared.
    for (qsizetype i = 0; i + 1 < expected.size(); ++i)
        QCOMPARE(nextTabStop(expected[i]), expected[i + 1]);
    QCOMPARE(fUi.Memo3->isVisibleTo(f), false);
    QCOMPARE(fUi.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(fUi.Memo4->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(control<QMenuBar>(f, "MainMenu1")->actions().first()->text(), u"Опции"_qs);
    // A separator would add an empty text to this list, so the comparison also says that there are
    // none between the entries.
    QStringList menu;
    for (const QAction *action : fUi.N1->actions())
        menu << action->text();
    QCOMPARE(menu,
             (QStringList{u"Настройки"_qs, u"Службы"_qs, u"Проверка текста"_qs, u"Справка"_qs, u"О программе"_qs}));
}

void MainWindowTest::addSelectedKeysThroughClipboard_data()
{
    // The two positions are offsets in the document's characters, where a line break counts as
    // one. Equal positions mean no selection.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectTo");
    QTest::addColumn<QString>("phrasesBefore");
    QTest::addColumn<QStringList>("phrasesAfter");
    QTest::addColumn<QString>("clipboard");
    // The expected clipboard is empty although the test puts a text there first: adding with no
    // selection still replaces the clipboard. The phrases gain one empty line after "цена".
    QTest::newRow("nothing selected appends an empty line")
        << u"купить окна\n"_qs << 3 << 3 << u"цена"_qs << QStringList{u"цена"_qs, QString()} << QString();
    // Three words of three letters and two breaks make 11, so the selection ends just before the
    // third break and "четыре" stays out.
    QTest::newRow("three lines") << u"раз\nдва\nтри\nчетыре"_qs << 0 << 11 << QString()
                                 << QStringList{u"раз"_qs, u"два"_qs, u"три"_qs} << u"раз\nдва\nтри"_qs;
    // The first word has 11 letters and a space follows, so 12 to 16 is "окна". The phrases
    // already end with a break, and no empty line may appear between the old phrase and the new
    // one.
    QTest::newRow("part of a line after a final break")
        << u"пластиковые окна"_qs << 12 << 16 << u"a\n"_qs << QStringList{u"a"_qs, u"окна"_qs} << u"окна"_qs;
}

void MainWindowTest::addSelectedKeysThroughClipboard()
{
    QFETCH(QString, keys);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    QFETCH(QString, phrasesBefore);
    QFETCH(QStringList, phrasesAfter);
    QFETCH(QString, clipboard);
    const MainControls fUi = mainUi();
    fUi.Memo1->setPlainText(keys);
    fUi.Memo4->setPlainText(phrasesBefore);
    // An earlier text in the clipboard makes it visible that the button really writes there.
    QApplication::clipboard()->setText(u"старое"_qs);
    QTextCursor cursor = fUi.Memo1->textCursor();
    // The first call places both ends of the selection, the second moves one end and leaves the
    // anchor. textCursor() returns a copy, so nothing changes on screen until setTextCursor.
    cursor.setPosition(selectFrom);
    cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    fUi.Memo1->setTextCursor(cursor);
    QTest::mouseClick(fUi.Button7, Qt::LeftButton);
    QCOMPARE(memoLines(fUi.Memo4), phrasesAfter);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    // The selected keys are copied, not taken away: the source box must be the same as before the
    // click.
    QCOMPARE(fUi.Memo1->toPlainText(), keys);
    QVERIFY(Dialogs::shown().isEmpty());
}

void MainWindowTest::addFailsWhenTheClipboardIsTaken()
{
    const MainControls fUi = mainUi();
    fUi.Memo1->setPlainText(u"купить окна"_qs);
    fUi.Memo1->selectAll();
    fUi.Memo4->setPlainText(u"фраза"_qs);
    // Another program takes the clipboard as soon as the text is put there.
    bool taken = false;
    // The handler's own setText raises dataChanged again. exchange sets the flag before that inner
    // call, so the second round does nothing; without the flag the handler would keep calling
    // itself.
    const auto connection = connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [&taken] {
        if (!std::exchange(taken, true))
            QApplication::clipboard()->setText(u"чужой текст"_qs);
    });
    QTest::mouseClick(fUi.Button7, Qt::LeftButton);
    // The clipboard outlives this function, while the handler refers to its local variable. The
    // link must be cut before the function returns.
    disconnect(connection);
    QVERIFY(taken);
    QCOMPARE(Dialogs::shown(), QStringList{u"error: Cannot open clipboard."_qs});
    // A failed exchange through the clipboard must change nothing: neither the old phrase is lost
    // nor the other program's text taken over.
    QCOMPARE(fUi.Memo4->toPlainText(), u"фраза"_qs);
}

void MainWindowTest::clearEmptiesOnlyTheKeys()
{
    const MainControls fUi = mainUi();
    // Each box gets a different text, so a clear that reached too far, or moved a text, would
    // show.
    fUi.Memo1->setPlainText(u"ключ"_qs);
    fUi.Memo2->setPlainText(u"слово"_qs);
    fUi.Memo4->setPlainText(u"фраза"_qs);
    fUi.Edit1->setText(u"Статья"_qs);
    QTest::mouseClick(fUi.Button1, Qt::LeftButton);
    QVERIFY(fUi.Memo1->toPlainText().isEmpty());
    QCOMPARE(fUi.Memo2->toPlainText(), u"слово"_qs);
    QCOMPARE(fUi.Memo4->toPlainText(), u"фраза"_qs);
    QCOMPARE(fUi.Edit1->text(), u"Статья"_qs);
}

void MainWindowTest::windowsMenuOpensEveryWindow_data()
{
    // The entry is compared whole, the title by its beginning. That matters for the import window,
    // whose entry differs from its title and whose title goes on after the part given here.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::newRow("headings") << u"Парсинг h2-h3"_qs << u"Парсинг h2-h3"_qs;
    QTest::newRow("import") << u"Импорт ключей"_qs << u"Импорт из Буквариса или "_qs;
    QTest::newRow("competitors") << u"Анализ конкурентов"_qs << u"Анализ конкурентов"_qs;
    QTest::newRow("themes") << u"Темы заголовков"_qs << u"Темы заголовков"_qs;
    QTest::newRow("clusters") << u"Кластеры"_qs << u"Кластеры"_qs;
    QTest::newRow("text check") << u"Проверка текста"_qs << u"Проверка текста"_qs;
}

void MainWindowTest::windowsMenuOpensEveryWindow()
{
    QFETCH(QString, entry);
    QFETCH(QString, title);
    // The themes and the text check read words through the dictionary.
    QVERIFY(QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), m_dirs->program(u"morphology"_qs)));
    QWidget *f = mainWindow();
    f->show();
    // Two menus are expected, and the second one lists the windows. The order is checked before
    // the index is used.
    const QList<QAction *> menus = control<QMenuBar>(f, "MainMenu1")->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[1]->text(), u"Окна"_qs);
    QAction *found = nullptr;
    // Goes through all entries and keeps the last match. With no match the pointer stays null and
    // the next check stops the test before trigger().
    for (QAction *action : menus[1]->menu()->actions())
        found = action->text() == entry ? action : found;
    QVERIFY(found);
    found->trigger();
    // The active window is only a starting value; a visible window with the right title replaces
    // it. If none has that title, the title check below fails on the leftover.
    QWidget *shown = QApplication::activeWindow();
    for (QWidget *window : QApplication::topLevelWidgets())
        shown = window->isVisible() && window->windowTitle().startsWith(title) ? window : shown;
    QVERIFY(shown && shown->isVisible());
    QVERIFY(shown->windowTitle().startsWith(title));
    // A window may open and still complain, for example about a file it could not read. The texts
    // of such dialogs go into the failure message.
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shown().join(u" | ")));
}

void MainWindowTest::qtDialogsSpeakRussian()
{
    // Qt's own file dialog, as the user meets it behind "Открыть" and "Сохранить".
    QFileDialog dialog(mainWindow(), QString(), m_dirs->work());
    // The platform's own dialog would have no Qt widgets to search. With this option Qt builds the
    // dialog itself, and its labels and buttons can be found as children.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.contains(u"Перейти к:"_qs), qPrintable(labels.join(u" | ")));
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), u"Отмена"_qs);
    // The platform's error texts, which end the program's own messages, stay as they are.
    QFile missing(m_dirs->work(u"нет.txt"_qs));
    // The file is never created, so opening fails with the system's text. It stays English while
    // the dialog above is Russian: Qt's translation covers the one and not the other.
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QCOMPARE(missing.errorString(), u"No such file or directory"_qs);
}

void MainWindowTest::commandsShowWindowsAndBringThemToFront()
{
    QWidget *f = mainWindow();
    const MainControls fUi = mainUi();
    f->show();
    QTest::mouseClick(fUi.Button5, Qt::LeftButton);
    QVERIFY(headingsWindow()->isVisible());
    QTest::mouseClick(fUi.Button6, Qt::LeftButton);
    QVERIFY(importWindow()->isVisible());
    fUi.N2->trigger();
    QVERIFY(settingsWindow()->isVisible());
    fUi.N4->trigger();
    QVERIFY(aboutWindow()->isVisible());
    // Pressing again while shown keeps the same window, unchanged and visible.
    QTest::mouseClick(fUi.Button5, Qt::LeftButton);
    QVERIFY(headingsWindow()->isVisible());
    // The button closes its own window only; the main window has to remain.
    QTest::mouseClick(aboutUi().Button1, Qt::LeftButton);
    QVERIFY(!aboutWindow()->isVisible());
    QVERIFY(f->isVisible());
}

void MainWindowTest::controlsShowTheArticle_data()
{
    // The window column is needed because the control names repeat: Memo1 is the keys in one
    // window and the headings in the other.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<ArticleText>("text");
    QTest::newRow("keys") << u"TForm1"_qs << u"Memo1"_qs << ArticleText::Keys;
    QTest::newRow("word list") << u"TForm1"_qs << u"Memo2"_qs << ArticleText::WordList;
    QTest::newRow("key phrases") << u"TForm1"_qs << u"Memo4"_qs << ArticleText::KeyPhrases;
    QTest::newRow("title") << u"TForm1"_qs << u"Edit1"_qs << ArticleText::Title;
    QTest::newRow("query") << u"TForm2"_qs << u"Edit1"_qs << ArticleText::Query;
    QTest::newRow("headings") << u"TForm2"_qs << u"Memo1"_qs << ArticleText::Headings;
    QTest::newRow("plan") << u"TForm2"_qs << u"Memo2"_qs << ArticleText::Plan;
    QTest::newRow("requirements") << u"TForm2"_qs << u"Memo3"_qs << ArticleText::Requirements;
    QTest::newRow("text size") << u"TForm2"_qs << u"ComboBox2"_qs << ArticleText::TextSize;
}

void MainWindowTest::controlsShowTheArticle()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(ArticleText, text);
    // Any name other than TForm1 stands for the headings window, so a row for a third window would
    // need a change here.
    QWidget *form = window == u"TForm1"_qs ? mainWindow() : headingsWindow();
    showWindow(form);
    auto *box = form->findChild<QWidget *>(control);
    QVERIFY(box);
    // Reads the box by its type: a memo, then a combo box, and otherwise a line edit. A row naming
    // some other type of control would have no text to read here.
    const auto shown = [box] {
        if (auto *memo = qobject_cast<QPlainTextEdit *>(box))
            return rawText(memo);
        if (auto *combo = qobject_cast<QComboBox *>(box))
            return combo->currentText();
        return qobject_cast<QLineEdit *>(box)->text();
    };
    // What the user types is in the article at once.
    box->setFocus();
    QTest::keyClicks(box, u"okna"_qs);
    QCOMPARE(article().text(text), shown());
    // Checks the end and not the whole, so a text that was already in the box before typing does
    // no harm.
    QVERIFY(article().text(text).endsWith(u"okna"_qs));
    // What a command writes into the article the control shows; lines
    // added after the text keep what the user typed before them.
    article().setText(text, u"первая"_qs);
    QCOMPARE(shown(), u"первая"_qs);
    if (qobject_cast<QPlainTextEdit *>(box)) {
        // The text had no final break, so one is put after "первая" before the new lines come.
        // Each added line ends with its own break, hence the one at the end.
        article().appendLines(text, {u"вторая"_qs, u"третья"_qs});
        QCOMPARE(shown(), u"первая\nвторая\nтретья\n"_qs);
    }
    // Hidden, the window keeps it; "Очистить" empties the article and the control.
    form->hide();
    // Hiding must not cut the link between control and article in either direction, so the same
    // comparison is made again on the hidden form.
    QCOMPARE(article().text(text), shown());
    // click() works here though the headings window is not visible in any of the rows. The clear
    // reaches the main window's texts too, and the text size returns to 1000 instead of becoming
    // empty.
    headingsUi().Button5->click();
    QCOMPARE(article().text(text), text == ArticleText::TextSize ? u"1000"_qs : QString());
    QCOMPARE(shown(), article().text(text));
}

void MainWindowTest::hiddenWindowsKeepTheirContents()
{
    QWidget *f = mainWindow();
    f->show();
    // What the user put into each window's controls, read back by control name.
    const auto contents = [](QWidget *window) {
        QStringList texts;
        for (QWidget *control : window->findChildren<QWidget *>()) {
            // findChildren also goes into windows owned by this one. Their controls belong to
            // another window's contents and are skipped.
            if (control->window() != window)
                continue;
            const QString name = control->objectName() + u'=';
            if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
                texts << name + rawText(memo);
            else if (auto *edit = qobject_cast<QLineEdit *>(control); edit && !control->objectName().isEmpty())
                texts << name + edit->text();
            else if (auto *box = qobject_cast<QAbstractButton *>(control); box && box->isCheckable())
                texts << name + (box->isChecked() ? u"on"_qs : u"off"_qs);
            else if (auto *list = qobject_cast<QListWidget *>(control))
                texts << name + QString::number(list->count());
            else if (auto *combo = qobject_cast<QComboBox *>(control))
                texts << name + combo->currentText();
        }
        return texts;
    };
    QWidget *headings = headingsWindow();
    headings->findChild<QPlainTextEdit *>(u"Memo1"_qs)->setPlainText(u"Заголовок"_qs);
    headings->findChild<QPlainTextEdit *>(u"Memo2"_qs)->setPlainText(u"План"_qs);
    headings->findChild<QPlainTextEdit *>(u"Memo3"_qs)->setPlainText(u"Требования"_qs);
    headings->findChild<QLineEdit *>(u"Edit1"_qs)->setText(u"запрос"_qs);
    headings->findChild<QListWidget *>(u"ListBox2"_qs)->addItem(u"https://a.example/"_qs);
    headings->findChild<QComboBox *>(u"ComboBox2"_qs)->setEditText(u"3500"_qs);
    QWidget *import = importWindow();
    import->findChild<QLineEdit *>(u"Edit1"_qs)->setText(u"купить дом"_qs);
    import->findChild<QLineEdit *>(u"Edit2"_qs)->setText(u"25"_qs);
    // The grid's cells are not among the types that contents reads, so this one is checked on its
    // own at the end.
    importGrid().setCell(1, 1, u"ячейка"_qs);
    QWidget *settings = settingsWindow();
    settings->findChild<QLineEdit *>(u"Edit1"_qs)->setText(u"https://own.example/xml?key=1"_qs);
    settings->findChild<QCheckBox *>(u"CheckBox1"_qs)->setChecked(true);
    settings->findChild<QRadioButton *>(u"XMLproxyradio"_qs)->setChecked(true);

    // The windows are closed, not destroyed. Each must vanish, leave the main window open and come
    // back with the same values.
    for (QWidget *w : QList<QWidget *>{headings, import, settings, aboutWindow()}) {
        showWindow(w);
        const QStringList before = contents(w);
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
        QVERIFY(f->isVisible());
        showWindow(w);
        QVERIFY(w->isVisible());
        QCOMPARE(contents(w), before);
    }
    // The loop takes its first reading after the window is shown, so values lost on the first
    // showing would be missing from both readings and still compare equal. These checks look for
    // the entered values themselves.
    QVERIFY(contents(headings).contains(u"Memo2=План"_qs));
    QVERIFY(contents(headings).contains(u"ComboBox2=3500"_qs));
    QVERIFY(contents(settings).contains(u"CheckBox1=on"_qs));
    QCOMPARE(importGrid().cell(1, 1), u"ячейка"_qs);
}

void MainWindowTest::helpMenuDoesNothing()
{
    QWidget *f = mainWindow();
    const MainControls fUi = mainUi();
    f->show();
    // Three things are checked after the command: none of these four windows opens, no dialog
    // appears, and nothing is asked of the desktop.
    fUi.N3->trigger();
    for (QWidget *w : QList<QWidget *>{headingsWindow(), importWindow(), settingsWindow(), aboutWindow()})
        QVERIFY(!w->isVisible());
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(m_desktop->calls.isEmpty());
}

void MainWindowTest::timerFiresOnceAfterStart()
{
    QWidget *f = mainWindow();
    // The timer already runs when createForms has returned; the window need not be shown for that.
    // These checks come before the event loop turns, while the timer is still waiting.
    QVERIFY(f->findChild<QTimer *>(u"Timer1"_qs));
    QCOMPARE(f->findChild<QTimer *>(u"Timer1"_qs)->interval(), 1000);
    QVERIFY(f->findChild<QTimer *>(u"Timer1"_qs)->isSingleShot());
    QVERIFY(f->findChild<QTimer *>(u"Timer1"_qs)->isActive());
    // QTRY keeps the event loop running while it waits, so the one-second timer can fire.
    // Afterwards the timer object must be gone, not merely stopped, and no other timer may have
    // taken its place.
    QTRY_VERIFY_WITH_TIMEOUT(f->findChild<QTimer *>(u"Timer1"_qs) == nullptr, 3000);
    QVERIFY(f->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

void MainWindowTest::aboutLinkOpensProjectPage()
{
    // The file is written when the windows already exist, so the address has to be looked up later
    // than their creation. The program adds its own path to the site given here.
    writeBytes(m_dirs->program(u"services.ini"_qs), "[about]\r\npublisher_site=https://publisher.example\r\n");
    QWidget *about = aboutWindow();
    QVERIFY(aboutUi().Label3->font().underline());
    QCOMPARE(aboutUi().Label3->text(), u"Обсуждение, обновление программы, сообщить о багах"_qs);
    QVERIFY(placedAsDesigned(aboutUi().Label3, QRect(40, 112, 416, 19)));
    QVERIFY(placedAsDesigned(aboutUi().Button1, QRect(168, 168, 153, 41)));
    showWindow(about);
    QTest::mouseClick(aboutUi().Label3, Qt::LeftButton);
    QCOMPARE(m_desktop->calls, QStringList{u"open https://publisher.example/seo/lorvane/"_qs});
}

void MainWindowTest::aboutLinkWithoutSiteNamesTheMissingKey()
{
    // No services.ini is written in this test. The click must then open nothing and show one
    // message that names the key to fill in.
    showWindow(aboutWindow());
    QTest::mouseClick(aboutUi().Label3, Qt::LeftButton);
    QVERIFY(m_desktop->calls.isEmpty());
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shown().first().contains(u"publisher_site"_qs));
}

void MainWindowTest::closingMainWindowEndsProgram()
{
    QWidget *f = mainWindow();
    f->show();
    // A second window stays open on purpose of the check: Qt by itself quits when the last window
    // closes, whereas here closing the main one has to be enough.
    showWindow(headingsWindow());
    // A zero timer fires once exec() is running. Closing the window before that would come too
    // early to end the loop. A normal end returns 0; the fallback returns 1 and fails the
    // comparison.
    QTimer::singleShot(0, f, [f] { f->close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); }); // only if closing did not end it
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(Dialogs::shown().isEmpty());
}

void MainWindowTest::noControlOverAnother_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("screen");
    // These are beginnings of titles. "Lorvane" picks the main window and not the one titled "О
    // программе Lorvane", because that title starts differently.
    const QStringList windows{u"Lorvane"_qs,     u"Парсинг h2-h3"_qs,      u"Импорт"_qs, u"Настройки"_qs,
                              u"О программе"_qs, u"Анализ конкурентов"_qs, u"Службы"_qs, u"Проверка текста"_qs,
                              u"Кластеры"_qs,    u"Темы заголовков"_qs,    u"Справка"_qs};
    for (const QString &window : windows) {
        // QSize() is invalid, and the test takes that as "leave the size alone". Each window
        // therefore gives two rows.
        QTest::addRow("%s, default size", qPrintable(window)) << window << QSize();
        QTest::addRow("%s, 1280x720", qPrintable(window)) << window << QSize(1280, 720);
    }
}

void MainWindowTest::noControlOverAnother()
{
    QFETCH(QString, window);
    QFETCH(QSize, screen);
    QVERIFY(QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), m_dirs->program(u"morphology"_qs)));
    QWidget *found = nullptr;
    // Menus are top-level widgets as well and are passed over. If several windows matched, the
    // last would be used.
    for (QWidget *top : QApplication::topLevelWidgets())
        found = top->windowTitle().startsWith(window) && !qobject_cast<QMenu *>(top) ? top : found;
    QVERIFY(found);
    // show() leaves the main window in its maximized state, while showNormal() gives the other
    // windows their ordinary size.
    if (found != mainWindow())
        found->showNormal();
    else
        found->show();
    // boundedTo takes the smaller value for each side, so a window can shrink but not grow: 834 by
    // 414 stays as it is, and 1400 by 700 would be asked to become 1280 by 700.
    if (screen.isValid())
        found->resize(found->size().boundedTo(screen));
    QCoreApplication::processEvents(); // the layouts settle
    const QStringList overlaps = overlappingControls(found);
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u"; ")));
}

void MainWindowTest::captionsFitTheirControls()
{
    // The settings window's XMLProxy line and the CSV captions hold service names.
    writeBytes(m_dirs->program(u"services.ini"_qs),
               "[search]\r\nxmlproxy_endpoint=https://xmlproxy.example/search/xml\r\n"
               "[keywords]\r\ncsv_service_domain=keys.so\r\n");
    // init built the windows before the file existed. They are made anew so that the captions
    // holding service names are filled in, since those are the ones likely to be too long.
    destroyForms();
    createForms();
    // The pointers are collected after the windows were made again; any taken earlier would point
    // to destroyed ones. The second value names the screenshot and begins the failure message.
    const QList<std::pair<QWidget *, QString>> windows{
        {mainWindow(), u"main"_qs},        {headingsWindow(), u"headings"_qs},
        {importWindow(), u"import"_qs},    {settingsWindow(), u"settings"_qs},
        {aboutWindow(), u"about"_qs},      {competitorsWindow(), u"competitors-empty"_qs},
        {servicesWindow(), u"services"_qs}};
    for (const auto &[window, name] : windows) {
        showWindow(window);
        // An unexposed window may not have been painted or laid out at its final size, and both
        // the picture and the measuring of captions depend on that.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        saveScreenshot(window, name);
        const QStringList clipped = clippedCaptions(window);
        QVERIFY2(clipped.isEmpty(), qPrintable(name + u": "_qs + clipped.join(u"; "_qs)));
    }
}

void MainWindowTest::tabLeavesTheTextBoxes_data()
{
    // The pairs repeat steps of the order in tabOrder. That test reads the focus chain alone, this
    // one presses the key.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("next");
    QTest::newRow("keys") << u"Memo1"_qs << u"Memo2"_qs;
    QTest::newRow("word list") << u"Memo2"_qs << u"Button3"_qs;
    QTest::newRow("key phrases") << u"Memo4"_qs << u"Button7"_qs;
}

void MainWindowTest::tabLeavesTheTextBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, next);
    QWidget *f = mainWindow();
    showWindow(f);
    // Keyboard focus is reported only for the active window; without the wait focusWidget() could
    // still be null.
    QVERIFY(QTest::qWaitForWindowActive(f));
    auto *memo = f->findChild<QPlainTextEdit *>(box);
    memo->setPlainText(u"строка"_qs);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    // A plain text box takes Tab as a character by default. The text must stay the same and the
    // focus must move on, so both halves are checked.
    QCOMPARE(memo->toPlainText(), u"строка"_qs);
    QCOMPARE(QApplication::focusWidget(), f->findChild<QWidget *>(next));
}

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
