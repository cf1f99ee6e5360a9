/*
 * Drives the headings window with simulated clicks and keys and checks what they leave in the
 * memos, the source list, the clipboard, the files on disk and the recorded desktop calls. The
 * test framework runs init() and cleanup() around every test function and every data row, so a row
 * starts with fresh temporary folders, a new recorder and newly created forms. Tests with rows
 * come in pairs: a _data function declares named columns and the body fetches them by those names.
 * Dialogs are scripted, so a click that would open one returns at once and its text can be read
 * afterwards.
 */
#include "brief/brief.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <memory>

namespace {

// Positions count characters from the start of the text, with a line break as one. The anchor
// stays at from and the caret ends at to, so equal values give a bare caret with nothing selected.
void select(QPlainTextEdit *memo, int from, int to)
{
    // textCursor() hands out a copy; moving it changes nothing on screen until setTextCursor()
    // puts it back.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

// The UTF-8 byte order mark, joined to the expected bytes of the stop phrase file.
const QByteArray bom("\xEF\xBB\xBF");

} // namespace

class HeadingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabLeavesTheTextBoxes_data();
    void tabLeavesTheTextBoxes();
    void init();
    void cleanup();
    void controls();
    void listsShowTheirCaptions();
    void moveSelectionIntoPlan_data();
    void moveSelectionIntoPlan();
    void deletePlanLine_data();
    void deletePlanLine();
    void randKeepsOrderForTwoAndAppends_data();
    void randKeepsOrderForTwoAndAppends();
    void shuffleUsesEveryLineOnceAndMovesOddCounts();
    void clearAllEmptiesTheWorkspace();
    void openQueryInBrowser();
    void stopPhraseAppend_data();
    void stopPhraseAppend();
    void stopPhraseFailures();
    void addSource_data();
    void addSource();
    void sourceListDeleteAndDoubleClick();

private:
    // Asked for anew on each call, because init() creates the forms again for every test and a
    // kept pointer would dangle.
    QWidget *form() { return headingsWindow(); }
    // Held by pointer so that both objects can be built and dropped around each test rather than
    // live as long as the test class.
    std::unique_ptr<TempFolders> m_dirs;
    std::unique_ptr<RecordingDesktop> m_desktop;
};

// The folders and the recorder are in place, and scripting is on, before any form is created. The
// window is shown last, since visibility, focus and mouse tests need it on screen.
void HeadingsTest::init()
{
    m_dirs = std::make_unique<TempFolders>();
    m_desktop = std::make_unique<RecordingDesktop>();
    Dialogs::setScripted(true);
    createForms();
    showWindow(form());
}

void HeadingsTest::cleanup()
{
    // Goes backwards through init(): the forms are destroyed while the recorder and the folders
    // they may still use exist.
    destroyForms();
    m_desktop.reset();
    m_dirs.reset();
}

void HeadingsTest::listsShowTheirCaptions()
{
    const HeadingsControls ui = headingsUi();
    ui.Memo1->setPlainText(u"Как выбрать окна"_qs);
    // Both boxes carry a child label named "caption", so one loop can check the pair with its
    // expected wording.
    for (const auto &[memo, caption] :
         {std::pair{ui.Memo1, u"Заголовки h2-h3 из выдачи"_qs}, std::pair{ui.Memo2, u"План статьи"_qs}}) {
        const auto *label = memo->findChild<QLabel *>(u"caption"_qs);
        // isVisible() is true only when the ancestors are shown too, so this also relies on init()
        // having shown the window.
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), caption);
        // The text starts below the caption, and the caption fits the box.
        QVERIFY(memo->viewport()->geometry().top() >= label->geometry().bottom());
        // The comparison is strict: a caption exactly as wide as the viewport fails.
        QVERIFY(label->fontMetrics().horizontalAdvance(caption) < memo->viewport()->width());
    }
    // The caption is a separate label, so it must not leak into the memo's text, which other
    // actions read as headings.
    QCOMPARE(ui.Memo1->toPlainText(), u"Как выбрать окна"_qs);
}

// Pins the state of a newly created window: wording, pixel geometry, default choices and tab
// order. A deliberate change of layout has to be repeated here.
void HeadingsTest::controls()
{
    const HeadingsControls ui = headingsUi();
    QCOMPARE(form()->windowTitle(), u"Парсинг h2-h3"_qs);
    QCOMPARE(form()->size(), QSize(1339, 539));
    QCOMPARE(ui.Memo1->geometry(), QRect(9, 10, 390, 349));
    QCOMPARE(ui.Memo1->font().pixelSize(), 15);
    QCOMPARE(ui.Memo2->font().pixelSize(), 16);
    QCOMPARE(ui.button2->text(), u">>"_qs);
    QCOMPARE(ui.button2->toolTip(), u"Добавить в план текста"_qs);
    QCOMPARE(ui.RandButton->geometry(), QRect(399, 144, 41, 44));
    QCOMPARE(ui.Button6->toolTip(), u"Откывает запрос в Яндексе. Полезно для поиска доноров вне топ 10 или для оценки "
                                    u"размера текста"_qs);
    QCOMPARE(ui.Button1->text(), u"Скачать"_qs);
    QCOMPARE(ui.Button4->text(), u"Генерировать ТЗ"_qs);
    QCOMPARE(ui.ListBox2->geometry(), QRect(857, 50, 464, 175));
    QCOMPARE(ui.ListBox2->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(ui.Memo3->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(ui.ComboBox2->currentText(), u"1000"_qs);
    QVERIFY(ui.ComboBox2->isEditable());
    // Ten entries, so index 9 below is the last one.
    QCOMPARE(ui.ComboBox2->count(), 10);
    QCOMPARE(ui.ComboBox2->itemText(9), u"10000"_qs);
    QCOMPARE(ui.StatusBar1->geometry(), QRect(0, 516, 1339, 23));
    QVERIFY(statusText().isEmpty());
    // The word list must be in sorted mode from the start, even while it has nothing to sort.
    QVERIFY(article().HlWords.isEmpty() && article().HlWords.isSorted());
    // Tab order: Memo1, Button1, Memo2, button2, Button3, Button4, Edit1, Button5, Button6, ListBox2, add_url, ...
    const QList<QWidget *> order{ui.Memo1,   ui.Button1, ui.Memo2,   ui.button2,    ui.Button3,
                                 ui.Button4, ui.Edit1,   ui.Button5, ui.Button6,    ui.ListBox2,
                                 ui.add_url, ui.Button7, ui.Memo3,   ui.RandButton, ui.ComboBox2};
    // Compares neighbours, so the 15 widgets give 14 steps and the loop stops before the last one,
    // which has no expected successor.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget *next = order[i]->nextInFocusChain();
        // The focus chain also runs through widgets that Tab never stops at: those without a tab
        // policy, hidden ones and those that pass focus to a proxy. They are skipped to find where
        // the key would really land.
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(form()) || next->focusProxy())
            next = next->nextInFocusChain();
        QCOMPARE(next, order[i + 1]);
    }
}

// A caret of -1 stands for the whole plan being selected. The moved text always gets a line break
// after it, even when it is empty: with the caret at 1 in "ab", the bare break yields "a\nb".
void HeadingsTest::moveSelectionIntoPlan_data()
{
    QTest::addColumn<QString>("headings");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("planAfter");
    QTest::newRow("nothing selected inserts an empty line") << u"Цена"_qs << 0 << 0 << u"ab"_qs << 1 << u"a\nb"_qs;
    // The first heading has 4 characters and the second 8, so 0 to 13 covers both and the break
    // between them, but not the break after the second. The final break in the expected plan is
    // therefore added by the move.
    QTest::newRow("two lines into an empty plan")
        << u"Цена\nДоставка\nОплата"_qs << 0 << 13 << QString() << 0 << u"Цена\nДоставка\n"_qs;
    QTest::newRow("replaces the plan's selection") << u"Новое"_qs << 0 << 5 << u"старое"_qs << -1 << u"Новое\n"_qs;
}

void HeadingsTest::moveSelectionIntoPlan()
{
    QFETCH(QString, headings);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, plan);
    QFETCH(int, caret);
    QFETCH(QString, planAfter);
    const HeadingsControls ui = headingsUi();
    ui.Memo1->setPlainText(headings);
    select(ui.Memo1, from, to);
    ui.Memo2->setPlainText(plan);
    if (caret < 0)
        ui.Memo2->selectAll();
    else
        select(ui.Memo2, caret, caret);
    QTest::mouseClick(ui.button2, Qt::LeftButton);
    QCOMPARE(ui.Memo2->toPlainText(), planAfter);
    // The clipboard gets the selection as it was, without the break added to the plan. mid() takes
    // a length, hence to - from; for the row with no selection an empty clipboard is expected.
    QCOMPARE(QApplication::clipboard()->text(), headings.mid(from, to - from));
}

// The line holding the caret goes together with the break after it. In "один\nдва\nтри" the second
// line spans positions 5 to 7, so a caret at 6 removes it and joins its neighbours.
void HeadingsTest::deletePlanLine_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("planAfter");
    QTest::newRow("middle of three lines") << u"один\nдва\nтри"_qs << 6 << u"один\nтри"_qs;
    QTest::newRow("empty plan") << QString() << 0 << QString();
    // The text is 9 characters long, so the caret stands on the empty line after the last break.
    // There is nothing to remove, and the break before it stays.
    QTest::newRow("empty line after the final break") << u"один\nдва\n"_qs << 9 << u"один\nдва\n"_qs;
    // The last line has no break of its own to take along, so the one before it survives and
    // leaves an empty line.
    QTest::newRow("last line without a break leaves an empty line") << u"один\nдва"_qs << 6 << u"один\n"_qs;
    QTest::newRow("first line") << u"один\nдва\n"_qs << 2 << u"два\n"_qs;
}

void HeadingsTest::deletePlanLine()
{
    QFETCH(QString, plan);
    QFETCH(int, caret);
    QFETCH(QString, planAfter);
    headingsUi().Memo2->setPlainText(plan);
    select(headingsUi().Memo2, caret, caret);
    QTest::mouseClick(headingsUi().Button3, Qt::LeftButton);
    QCOMPARE(headingsUi().Memo2->toPlainText(), planAfter);
}

// The selected lines form a block, each line with its own break. If the plan has text without a
// final break, one is put before the block; if the plan is empty or ends with a break, one more
// follows the block. So "план" plus one line gives "план\nодин\n", while "план\n" plus two lines
// ends in two breaks.
void HeadingsTest::randKeepsOrderForTwoAndAppends_data()
{
    QTest::addColumn<QString>("headings");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("planAfter");
    QTest::newRow("two lines keep their order") << u"первый\nвторой"_qs << QString() << u"первый\nвторой\n\n"_qs;
    QTest::newRow("one line") << u"один"_qs << u"план"_qs << u"план\nодин\n"_qs;
    // The block is empty here, so only the extra break that follows it on an empty plan remains.
    QTest::newRow("nothing selected") << QString() << QString() << u"\n"_qs;
    QTest::newRow("plan ending with a break") << u"a\nb"_qs << u"план\n"_qs << u"план\na\nb\n\n"_qs;
    // U+2028 separates lines on screen but is no paragraph break, so this selection counts as two
    // lines, not three.
    QTest::newRow("no-break spaces and line separators kept")
        << u"a\u00A0b\nc\u2028d"_qs << u"план\u00A0x"_qs << u"план\u00A0x\na\u00A0b\nc\u2028d\n"_qs;
}

void HeadingsTest::randKeepsOrderForTwoAndAppends()
{
    QFETCH(QString, headings);
    QFETCH(QString, plan);
    QFETCH(QString, planAfter);
    headingsUi().Memo1->setPlainText(headings);
    headingsUi().Memo1->selectAll();
    headingsUi().Memo2->setPlainText(plan);
    QTest::mouseClick(headingsUi().RandButton, Qt::LeftButton);
    // toPlainText() would turn no-break spaces into plain spaces and line separators into breaks,
    // hiding exactly what the last row checks, so the raw text is compared.
    QCOMPARE(rawText(headingsUi().Memo2), planAfter);
}

// With 3 or 5 lines the result must differ from the input for every seed tried, and must still
// hold each line exactly once.
void HeadingsTest::shuffleUsesEveryLineOnceAndMovesOddCounts()
{
    for (const int n : {3, 5}) {
        QStringList original;
        for (int i = 0; i < n; ++i)
            original << QString::number(i);
        // Fixed seeds make a failure repeatable, which a random one would not.
        for (quint32 seed = 0; seed < 200; ++seed) {
            QStringList lines = original;
            shuffleLines(lines, seed);
            QVERIFY(lines != original);
            QStringList sorted = lines;
            // Sorting compares strings, which equals numeric order only because the values are
            // single digits.
            sorted.sort();
            QCOMPARE(sorted, original);
        }
    }
    // Through the window: five headings come out once each, below the plan.
    headingsUi().Memo1->setPlainText(u"a\nb\nc\nd\ne"_qs);
    headingsUi().Memo1->selectAll();
    headingsUi().Memo2->setPlainText(u"план"_qs);
    QTest::mouseClick(headingsUi().RandButton, Qt::LeftButton);
    // The plan line is taken off first, so what remains must be the five headings; an empty entry
    // for the final break would fail the comparison below.
    QStringList lines = memoLines(headingsUi().Memo2);
    QCOMPARE(lines.takeFirst(), u"план"_qs);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QVERIFY(lines != (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
    lines.sort();
    QCOMPARE(lines, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
}

// Fills everything first, both what the button empties and what it must leave alone, then clicks
// once. Without the filling, a field that was never touched could not be told from one that was
// cleared.
void HeadingsTest::clearAllEmptiesTheWorkspace()
{
    for (QPlainTextEdit *memo : {mainUi().Memo1, mainUi().Memo2, mainUi().Memo3, mainUi().Memo4, headingsUi().Memo1,
                                 headingsUi().Memo2, headingsUi().Memo3})
        memo->setPlainText(u"текст"_qs);
    for (QLineEdit *edit : {mainUi().Edit1, importUi().Edit1, headingsUi().Edit1})
        edit->setText(u"поле"_qs);
    headingsUi().ListBox2->addItems({u"https://a.example/"_qs, u"https://b.example/"_qs});
    headingsUi().ComboBox2->setEditText(u"5000"_qs);
    control<QLabel>(headingsWindow(), "StatusPanel0")->setText(u"Выполнено"_qs);
    importUi().Edit2->setText(u"50"_qs);
    importGrid().setColCount(3);
    importGrid().setRowCount(7);
    // Cells are addressed as column, row. With 3 columns and 7 rows, (2, 6) is the last cell
    // inside the grid and must be cleared.
    importGrid().setCell(2, 6, u"ключ"_qs);
    // Column 4 lies outside the 3 columns, and its text must survive: clearing covers only the
    // current extent of the grid.
    importGrid().setCell(4, 1, u"скрытая"_qs);
    article().HlWords.add(u"слово"_qs);
    article().import.CurrentQuery = u"запрос"_qs;
    article().import.ImportSource = KeywordSource::Wordstat;

    QTest::mouseClick(headingsUi().Button5, Qt::LeftButton);

    for (QPlainTextEdit *memo : {mainUi().Memo1, mainUi().Memo2, mainUi().Memo3, mainUi().Memo4, headingsUi().Memo1,
                                 headingsUi().Memo2, headingsUi().Memo3})
        QVERIFY(memo->toPlainText().isEmpty());
    for (QLineEdit *edit : {mainUi().Edit1, importUi().Edit1, headingsUi().Edit1})
        QVERIFY(edit->text().isEmpty());
    QCOMPARE(headingsUi().ListBox2->count(), 0);
    // The combo box goes back to its default instead of becoming empty.
    QCOMPARE(headingsUi().ComboBox2->currentText(), u"1000"_qs);
    // From here on the checks are mostly about what stays: the grid keeps its size, and the
    // status, the word list and the import state keep their values.
    QCOMPARE(importGrid().colCount(), 3);
    QCOMPARE(importGrid().rowCountTotal(), 7);
    QVERIFY(importGrid().cell(2, 6).isEmpty());
    QCOMPARE(importGrid().cell(4, 1), u"скрытая"_qs);
    QCOMPARE(importUi().Edit2->text(), u"50"_qs);
    QCOMPARE(statusText(), u"Выполнено"_qs);
    QCOMPARE(article().HlWords.entries(), QStringList{u"слово"_qs});
    QCOMPARE(article().import.CurrentQuery, u"запрос"_qs);
    QCOMPARE(article().import.ImportSource, KeywordSource::Wordstat);
    // The workspace is emptied without a question or a message.
    QVERIFY(Dialogs::shown().isEmpty());
}

void HeadingsTest::openQueryInBrowser()
{
    // The settings file is written after init() has created the forms, so the address must be
    // taken from it no earlier than the click.
    writeBytes(m_dirs->program(u"services.ini"_qs), "[search]\r\nengine_base=https://yandex.example\r\n");
    headingsUi().Edit1->setText(u"купить диван"_qs);
    QTest::mouseClick(headingsUi().Button6, Qt::LeftButton);
    // The recorder keeps the address in readable form, with the query's space and Cyrillic letters
    // not percent-encoded.
    QCOMPARE(m_desktop->calls, QStringList{u"open https://yandex.example/search/?lr=225&text=купить диван"_qs});
}

// Both sides are raw bytes, so encoding, mark and line ends are all checked. The result uses CRLF
// throughout and ends with a break only if the file did before: "a\nb" plus "c" becomes
// "a\r\nb\r\nc". An empty file counts as ending with a break.
void HeadingsTest::stopPhraseAppend_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("after a final break") << bom + "a\r\n" << u"Отзывы"_qs << bom + "a\r\n" + u"Отзывы\r\n"_qs.toUtf8();
    QTest::newRow("without a final break, lf kept as crlf") << QByteArray("a\nb") << u"c"_qs << bom + "a\r\nb\r\nc";
    QTest::newRow("several lines") << bom + "a\r\n" << u"x\ny"_qs << bom + "a\r\nx\r\ny\r\n";
    QTest::newRow("empty file") << bom << u"x"_qs << bom + "x\r\n";
    // A file in another encoding keeps it, as the harvest reads it.
    QTest::newRow("windows-1251 kept") << QByteArray("\xCE\xF2\xE7\xFB\xE2\xFB\r\n") << u"Цена"_qs
                                       << QByteArray("\xCE\xF2\xE7\xFB\xE2\xFB\r\n\xD6\xE5\xED\xE0\r\n");
    QTest::newRow("utf-16 le kept") << "\xFF\xFE" + utf16(u"Отзывы\r\n"_qs, true) << u"Цена"_qs
                                    << "\xFF\xFE" + utf16(u"Отзывы\r\nЦена\r\n"_qs, true);
    // There is no final break before, so none is expected after; the separator is inserted in
    // big-endian order like the rest.
    QTest::newRow("utf-16 be kept") << "\xFE\xFF" + utf16(u"Отзывы"_qs, false) << u"Цена"_qs
                                    << "\xFE\xFF" + utf16(u"Отзывы\r\nЦена"_qs, false);
    QTest::newRow("utf-8 without bom gets one")
        << u"Отзывы\n"_qs.toUtf8() << u"Цена"_qs << bom + u"Отзывы\r\nЦена\r\n"_qs.toUtf8();
}

void HeadingsTest::stopPhraseAppend()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, selected);
    QFETCH(QByteArray, after);
    writeBytes(m_dirs->work(u"deletestop.txt"_qs), before);
    // A second line is left unselected, so adding the whole memo instead of the selection would
    // show up in the file.
    headingsUi().Memo1->setPlainText(selected + u"\nостальное"_qs);
    select(headingsUi().Memo1, 0, int(selected.size()));
    QTest::mouseClick(headingsUi().Button7, Qt::LeftButton);
    QCOMPARE(readBytes(m_dirs->work(u"deletestop.txt"_qs)), after);
    QVERIFY(Dialogs::shown().isEmpty());
}

// Three stages share one path: no selection, a missing file, and a file that can be read but not
// written. Each relies on the state left by the one before.
void HeadingsTest::stopPhraseFailures()
{
    const QString path = m_dirs->work(u"deletestop.txt"_qs);
    headingsUi().Memo1->setPlainText(u"фраза"_qs);
    // Nothing selected: the file is not even read.
    QTest::mouseClick(headingsUi().Button7, Qt::LeftButton);
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!QFile::exists(path));
    headingsUi().Memo1->selectAll();
    QTest::mouseClick(headingsUi().Button7, Qt::LeftButton); // missing: never created
    QVERIFY(!QFile::exists(path));
    QCOMPARE(Dialogs::shown(),
             QStringList{QStringLiteral("error: Cannot open file \"%1\". No such file or directory.").arg(path)});
    // Shown dialogs accumulate, so the list is emptied to let the next comparison see only the new
    // message.
    Dialogs::clearShown();
    writeBytes(path, bom + "old\r\n");
    // Reading still works and only writing is denied, so the failure comes at the later step. This
    // needs an account that file permissions apply to, which the Unix superuser is not.
    QFile::setPermissions(path, QFile::ReadOwner);
    QTest::mouseClick(headingsUi().Button7, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(),
             QStringList{QStringLiteral("error: Cannot create file \"%1\". Permission denied.").arg(path)});
    // The failed write must not have truncated or changed the old contents.
    QCOMPARE(readBytes(path), bom + "old\r\n");
}

// Two characters are the shortest answer accepted. Spaces around an address are kept, as nothing
// is trimmed.
void HeadingsTest::addSource_data()
{
    QTest::addColumn<QString>("answer"); // null: cancelled
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("one character") << u"a"_qs << QStringList();
    QTest::newRow("two characters") << u"ab"_qs << QStringList{u"ab"_qs};
    QTest::newRow("kept as typed") << u" https://x.example/ "_qs << QStringList{u" https://x.example/ "_qs};
    QTest::newRow("cancelled") << QString() << QStringList();
}

void HeadingsTest::addSource()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, entries);
    // The answer is queued before the click, since the scripted dialog takes it during the click.
    // A null string becomes nullopt, meaning cancel, which differs from an empty answer.
    Dialogs::setNextInput(answer.isNull() ? std::nullopt : std::optional<QString>(answer));
    QTest::mouseClick(headingsUi().add_url, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList{u"input: Добавление url источника | Пожалуйста, укажите свой url"_qs});
    QCOMPARE(sources(), entries);
}

void HeadingsTest::sourceListDeleteAndDoubleClick()
{
    QListWidget *list = headingsUi().ListBox2;
    list->addItems({u"https://a.example/"_qs, u"https://b.example/"_qs});
    // Both the current row and the selection are dropped, because a list may keep a current row
    // without any selection.
    list->setCurrentRow(-1);
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete);
    // The point lies below both rows, so the double click hits no item and must open nothing.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
    QCOMPARE(list->count(), 2);
    QVERIFY(m_desktop->calls.isEmpty());

    list->setCurrentRow(1);
    // Item rectangles are in viewport coordinates, so the click is sent to the viewport and not to
    // the list itself.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(m_desktop->calls, QStringList{u"open https://b.example/"_qs});
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(sources(), QStringList{u"https://a.example/"_qs});
}

// The columns hold object names, which the test looks up in the form, so renaming a widget breaks
// the row.
void HeadingsTest::tabLeavesTheTextBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("next");
    QTest::newRow("headings") << u"Memo1"_qs << u"Button1"_qs;
    QTest::newRow("plan") << u"Memo2"_qs << u"button2"_qs;
    QTest::newRow("requirements") << u"Memo3"_qs << u"RandButton"_qs;
}

void HeadingsTest::tabLeavesTheTextBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, next);
    // focusWidget() reports a widget only while a window of the application is active, so the
    // check has to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(form()));
    auto *memo = form()->findChild<QPlainTextEdit *>(box);
    memo->setPlainText(u"строка"_qs);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    // Tab must move on without typing a tab character into the box.
    QCOMPARE(memo->toPlainText(), u"строка"_qs);
    QCOMPARE(QApplication::focusWidget(), form()->findChild<QWidget *>(next));
}

// Supplies main() with a QApplication. The generated .moc is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(HeadingsTest)
#include "tst_headings.moc"
