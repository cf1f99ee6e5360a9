/*
 * Checks the grid's model and view, the descending sort, the two CSV loaders, the helpers that fit
 * a column and clear cells, and the layout of the import window. Cells are addressed column first,
 * then row, and row 0 is the heading. Tests of data alone use a bare GridModel, while those that
 * look at headers or widths use a StringGrid and reach its model through grid(). Many expectations
 * rest on one rule: the column and row counts decide what is shown, and cells outside them keep
 * their text and stay readable.
 */
#include "keys/funcProgram.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/stringgrid.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTest>

namespace {

// Reads a column from the heading down. It goes by rowCountTotal(), because rowCount() leaves out
// a fixed heading.
QStringList column(const GridModel &grid, int c)
{
    QStringList cells;
    for (int r = 0; r < grid.rowCountTotal(); ++r)
        cells << grid.cell(c, r);
    return cells;
}

// A grid whose column 0 holds names and column 1 the values, below a heading row.
void fillRows(GridModel &grid, const QStringList &names, const QStringList &values)
{
    // The counts also hide whatever lies outside two columns, which the test of hidden columns
    // relies on.
    grid.setColCount(2);
    grid.setRowCount(int(names.size()) + 1);
    grid.setCell(0, 0, u"key"_qs);
    grid.setCell(1, 0, u"freq"_qs);
    for (int i = 0; i < names.size(); ++i) {
        grid.setCell(0, i + 1, names[i]);
        grid.setCell(1, i + 1, values[i]);
    }
}

} // namespace

class GridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsEmptyFiveByFive();
    void countsHideWithoutErasing();
    void headingRowTurnsOrdinaryForGood();
    void sort_data();
    void sort();
    void sortLeavesHiddenColumnsInPlace();
    void csv_data();
    void csv();
    void csvKeepsCellsRightOfShortLines();
    void utf8LoaderReadsLastFieldAsCodePage();
    void missingFileFails();
    void fitColumnWidth();
    void clearShownCells();
    void userColumnWidthsSurviveLoading();
    void importWindowControls_data();
    void importWindowControls();
};

void GridTest::startsEmptyFiveByFive()
{
    StringGrid grid;
    QCOMPARE(grid.grid().colCount(), 5);
    QCOMPARE(grid.grid().rowCountTotal(), 5);
    QCOMPARE(grid.model()->rowCount(), 4); // row 0 is the heading
    QCOMPARE(grid.columnWidth(0), 64);
    QCOMPARE(grid.rowHeight(0), 24);
    QVERIFY(grid.horizontalHeader()->isVisibleTo(&grid));
    QVERIFY(!grid.verticalHeader()->isVisibleTo(&grid));
    QCOMPARE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid.selectionMode(), QAbstractItemView::ContiguousSelection);
    QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(grid.grid().cell(3, 3).isEmpty());
    // Reading far outside the counts gives an empty string and is no error.
    QVERIFY(grid.grid().cell(100, 100).isEmpty());
}

void GridTest::countsHideWithoutErasing()
{
    GridModel grid;
    grid.setCell(4, 4, u"x"_qs);
    grid.setColCount(2);
    grid.setRowCount(2);
    QCOMPARE(grid.columnCount(), 2);
    QCOMPARE(grid.cell(4, 4), u"x"_qs);
    // A count of 0 is raised to 1, so a grid keeps at least one column.
    grid.setColCount(0);
    QCOMPARE(grid.colCount(), 1);
    grid.setColCount(5);
    grid.setRowCount(5);
    // Model row 3 is grid row 4, as the heading takes grid row 0. The text hidden by the smaller
    // counts is back unchanged.
    QCOMPARE(grid.data(grid.index(3, 4), Qt::DisplayRole).toString(), u"x"_qs);
}

void GridTest::headingRowTurnsOrdinaryForGood()
{
    StringGrid view;
    GridModel &grid = view.grid();
    grid.setCell(0, 0, u"heading"_qs);
    grid.setCell(0, 1, u"data"_qs);
    QCOMPARE(grid.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"heading"_qs);
    // With a fixed heading, model row 0 shows grid row 1, hence "data" and not "heading".
    QCOMPARE(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), u"data"_qs);
    // A negative count is raised to 1. That leaves the heading as the sole row, which ends its
    // fixed state and hides the header.
    grid.setRowCount(-3);
    QCOMPARE(grid.rowCountTotal(), 1);
    QVERIFY(!grid.headingRowFixed());
    QVERIFY(!view.horizontalHeader()->isVisibleTo(&view));
    // Growing again does not fix the heading anew: all 3 rows now count as data, and model row 0
    // is grid row 0.
    grid.setRowCount(3);
    QVERIFY(!grid.headingRowFixed());
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), u"heading"_qs);
}

// The order is pinned exactly, ties included, because the sort is not stable: for 3 7 3 0 3 the
// rows a, c, e with equal values come out as c, a, e.
void GridTest::sort_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("order");
    const QStringList names{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs};
    QTest::newRow("3 7 3 0 3") << QStringList{u"3"_qs, u"7"_qs, u"3"_qs, u"0"_qs, u"3"_qs}
                               << QStringList{u"b"_qs, u"c"_qs, u"a"_qs, u"e"_qs, u"d"_qs};
    QTest::newRow("three equal rows") << QStringList{u"5"_qs, u"5"_qs, u"5"_qs}
                                      << QStringList{u"b"_qs, u"c"_qs, u"a"_qs};
    // "1.5" counts as 0 just as "x" does. Otherwise d would come second, right after b with its 2.
    QTest::newRow("text sorts as 0") << QStringList{u"x"_qs, u"2"_qs, u"0"_qs, u"1.5"_qs}
                                     << QStringList{u"b"_qs, u"a"_qs, u"c"_qs, u"d"_qs};
    // Compared as text, "30" would come first; as numbers 2000000 leads, then 100, then 30.
    QTest::newRow("large numbers") << QStringList{u"100"_qs, u"2000000"_qs, u"30"_qs}
                                   << QStringList{u"b"_qs, u"a"_qs, u"c"_qs};
    // A negative value sorts below the appended empty row, which then stays
    // while that data row leaves the shown rows (it is hidden, not erased).
    QTest::newRow("negative value") << QStringList{u"-1"_qs, u"4"_qs} << QStringList{u"b"_qs, QString()};
}

void GridTest::sort()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, order);
    GridModel grid;
    // Takes as many names as there are values, so the rows of test data can differ in length.
    fillRows(grid, QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}.mid(0, values.size()), values);
    SortGridDesc(grid, 1);
    // The sort must give back the row count it found, even though it works with an appended row in
    // between.
    QCOMPARE(grid.rowCountTotal(), int(values.size()) + 1);
    QCOMPARE(column(grid, 0), QStringList{u"key"_qs} + order);
    QCOMPARE(grid.cell(1, 0), u"freq"_qs);
}

void GridTest::sortLeavesHiddenColumnsInPlace()
{
    GridModel grid;
    fillRows(grid, {u"a"_qs, u"b"_qs}, {u"1"_qs, u"2"_qs});
    // Column 3 lies outside the two shown columns. After the sort row 1 holds b, yet the hidden
    // text written beside a is still in row 1.
    grid.setCell(3, 1, u"hidden a"_qs);
    SortGridDesc(grid, 1);
    QCOMPARE(column(grid, 0), (QStringList{u"key"_qs, u"b"_qs, u"a"_qs}));
    QCOMPARE(grid.cell(3, 1), u"hidden a"_qs);
}

// The column count follows the last line read, not the longest one. A field loses its quotes
// unless it is the last of its line, so "a";"1";"2" gives a, 1 and "2" with the quotes still on.
void GridTest::csv_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<QStringList>>("cells"); // rows of cells, read by address
    QTest::newRow("quotes stripped but in the last field")
        << QByteArray("\"\xEA\xF3\xEF\xE8\xF2\xFC \xE4\xEE\xEC\";12;34\r\n\"a\";\"1\";\"2\"\r\n") << 3 << 2
        << QList<QStringList>{{u"купить дом"_qs, u"12"_qs, u"34"_qs}, {u"a"_qs, u"1"_qs, u"\"2\""_qs}};
    QTest::newRow("trailing separator adds an empty cell")
        << QByteArray("k;1;\nx;2;\n") << 3 << 2
        << QList<QStringList>{{u"k"_qs, u"1"_qs, QString()}, {u"x"_qs, u"2"_qs, QString()}};
    // The blank third line has one field, so one column stays shown. The cells of column 1 are
    // still filled and are compared all the same.
    QTest::newRow("blank last line leaves one column, hidden cells readable")
        << QByteArray("k;f\r\na;5\r\n\r\n") << 1 << 3
        << QList<QStringList>{{u"k"_qs, u"f"_qs}, {u"a"_qs, u"5"_qs}, {QString(), QString()}};
    QTest::newRow("lone CR stays in the line")
        << QByteArray("a\rb;1\n") << 2 << 1 << QList<QStringList>{{u"a\rb"_qs, u"1"_qs}};
    // Quotes do not protect a separator: the line is cut into three fields first, and the stray
    // quotes of the first two then go.
    QTest::newRow("quoted separator still splits")
        << QByteArray("\"a;b\";1\n") << 3 << 1 << QList<QStringList>{{u"a"_qs, u"b"_qs, u"1"_qs}};
}

void GridTest::csv()
{
    QFETCH(QByteArray, file);
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(QList<QStringList>, cells);
    TempFolders dirs;
    writeBytes(dirs.work(u"in.csv"_qs), file);
    GridModel grid;
    LoadCsvToGrid(grid, dirs.work(u"in.csv"_qs), u';', u"\""_qs);
    QCOMPARE(grid.colCount(), cols);
    QCOMPARE(grid.rowCountTotal(), rows);
    // Goes by the size of the expected cells and not by the counts, so that hidden cells are
    // compared too.
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < cells[r].size(); ++c)
            QCOMPARE(grid.cell(c, r), cells[r][c]);
    }
    // A file of one line leaves a single row, and with that the heading stops being fixed.
    QCOMPARE(grid.headingRowFixed(), rows != 1);
}

void GridTest::csvKeepsCellsRightOfShortLines()
{
    TempFolders dirs;
    GridModel grid;
    // Lies in row 1, right of the one field that the second file has on that line.
    grid.setCell(2, 1, u"old"_qs);
    writeBytes(dirs.work(u"in.csv"_qs), "");
    LoadCsvToGrid(grid, dirs.work(u"in.csv"_qs), u';', u"\""_qs);
    QCOMPARE(grid.rowCountTotal(), 4); // an empty file only lowers the row count
    QCOMPARE(grid.colCount(), 5);
    // The line "a" writes column 0 of row 1 and nothing else. The old text in column 2 survives,
    // hidden because the last line sets the count to 1.
    writeBytes(dirs.work(u"in.csv"_qs), "h;h;h\na\n");
    LoadCsvToGrid(grid, dirs.work(u"in.csv"_qs), u';', u"\""_qs);
    QCOMPARE(grid.cell(2, 1), u"old"_qs);
    QCOMPARE(grid.colCount(), 1);
}

void GridTest::utf8LoaderReadsLastFieldAsCodePage()
{
    TempFolders dirs;
    const QByteArray okno = u"окно"_qs.toUtf8();
    // The first line has three fields: two in quotes with a plus sign in each, and a last one
    // without quotes. The second holds a byte that is not valid UTF-8.
    writeBytes(dirs.work(u"buk.csv"_qs), "\"+" + okno + "\";\"1+2\";" + okno + "\r\nbad\xFF;x\n");
    GridModel grid;
    LoadUtf8CsvToGrid(grid, dirs.work(u"buk.csv"_qs), u';');
    // Quotes and plus signs are dropped from a field that is not the last, so "1+2" becomes 12.
    QCOMPARE(grid.cell(0, 0), u"окно"_qs);
    QCOMPARE(grid.cell(1, 0), u"12"_qs);
    // The last field takes another path: its UTF-8 bytes are read as single-byte characters, two
    // for each Cyrillic letter, so four letters become eight.
    QCOMPARE(grid.cell(2, 0), u"РѕРєРЅРѕ"_qs);
    // An invalid byte turns into the replacement character and does not stop the loading.
    QCOMPARE(grid.cell(0, 1), u"bad\uFFFD"_qs);
    QCOMPARE(grid.rowCountTotal(), 2);
    QCOMPARE(grid.colCount(), 2);
}

void GridTest::missingFileFails()
{
    TempFolders dirs;
    GridModel grid;
    const QString error = errorOf([&] { LoadCsvToGrid(grid, dirs.work(u"none.csv"_qs), u';', u"\""_qs); });
    // The message carries the full path, so the folder is part of what is compared.
    QCOMPARE(error,
             QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(dirs.work(u"none.csv"_qs)));
}

void GridTest::fitColumnWidth()
{
    StringGrid view;
    FitColumnWidth(&view, 2);
    // An empty column shrinks to the bare margin of 4 pixels, the same 4 that is added to the text
    // width below.
    QCOMPARE(view.columnWidth(2), 4);
    view.grid().setCell(2, 0, u"заголовок"_qs);
    view.grid().setCell(2, 3, u"длинный ключевой запрос"_qs);
    // Row 9 is below the five shown rows, so this longest text must not widen the column.
    view.grid().setCell(2, 9, u"скрытая строка, очень длинная, не считается"_qs);
    FitColumnWidth(&view, 2);
    QCOMPARE(view.columnWidth(2), QFontMetrics(view.font()).horizontalAdvance(u"длинный ключевой запрос"_qs) + 4);
}

void GridTest::clearShownCells()
{
    GridModel grid;
    grid.setCell(0, 0, u"h"_qs);
    grid.setCell(1, 1, u"a"_qs);
    grid.setCell(3, 3, u"hidden"_qs);
    // Hides column 3 before the clearing. The heading in row 0 is shown and is therefore emptied
    // as well.
    grid.setColCount(2);
    ClearShownCells(grid);
    QVERIFY(grid.cell(0, 0).isEmpty());
    QVERIFY(grid.cell(1, 1).isEmpty());
    QCOMPARE(grid.cell(3, 3), u"hidden"_qs);
}

void GridTest::userColumnWidthsSurviveLoading()
{
    TempFolders dirs;
    StringGrid view;
    view.setColumnWidth(0, 150);
    writeBytes(dirs.work(u"in.csv"_qs), "k;f\na;1\nb;2\n");
    // Loading lowers the column count from 5 to 2 and the sort moves rows about; neither may reset
    // a width the user has set.
    LoadCsvToGrid(view.grid(), dirs.work(u"in.csv"_qs), u';', u"\""_qs);
    SortGridDesc(view.grid(), 1);
    QCOMPARE(view.columnWidth(0), 150);
    QCOMPARE(view.model()->index(0, 0).data().toString(), u"b"_qs);
}

void GridTest::importWindowControls_data()
{
    QTest::addColumn<QByteArray>("services");
    QTest::addColumn<QString>("domain");
    QTest::newRow("domain set") << QByteArray("[keywords]\r\ncsv_service_domain=keys.example\r\n")
                                << u"keys.example"_qs;
    QTest::newRow("domain not set") << QByteArray() << u"CSV"_qs;
}

void GridTest::importWindowControls()
{
    QFETCH(QByteArray, services);
    QFETCH(QString, domain);
    TempFolders dirs;
    // Has to be on disk before createForms(), since the window title and the text of Button3 are
    // to carry the domain from it. With an empty file they fall back to "CSV".
    writeBytes(dirs.program(u"services.ini"_qs), services);
    createForms();
    // A failed QCOMPARE returns from the test at once, and the guard still destroys the forms.
    // Being declared after dirs, it runs while the temporary folders still exist.
    const auto destroy = qScopeGuard(&destroyForms);
    QWidget *w = importWindow();
    const ImportControls wUi = importUi();
    QCOMPARE(w->windowTitle(), u"Импорт из Буквариса или "_qs + domain);
    QCOMPARE(wUi.Button3->text(), u"Импорт csv("_qs + domain + u')');
    QCOMPARE(w->size(), QSize(794, 496));
    QCOMPARE(wUi.StringGrid1->geometry(), QRect(8, 8, 769, 337));
    QCOMPARE(wUi.Edit1->geometry(), QRect(8, 384, 244, 21));
    QCOMPARE(wUi.Edit2->text(), u"10"_qs);
    QCOMPARE(wUi.Edit2->geometry(), QRect(344, 384, 244, 21));
    QCOMPARE(wUi.Button1->text(), u"Импорт из Буквариса"_qs);
    QCOMPARE(wUi.Button1->geometry(), QRect(8, 429, 137, 41));
    QCOMPARE(wUi.Button2->text(), u"Добавить в ключи"_qs);
    QCOMPARE(wUi.Button2->geometry(), QRect(368, 431, 154, 38));
    QCOMPARE(wUi.Button4->text(), u"Яндекс"_qs);
    QCOMPARE(wUi.Button4->geometry(), QRect(263, 384, 75, 25));
    QCOMPARE(wUi.Label1->text(), u"Запрос для парсинга с Буквариса"_qs);
    QCOMPARE(wUi.Label1->pos(), QPoint(16, 359));
    QCOMPARE(wUi.Label2->text(), u"Выбирать только ключи больше >"_qs);
    // The button has a font size of its own; inherited from the window it would be 11.
    QCOMPARE(wUi.Button1->font().pixelSize(), 13);
    QCOMPARE(w->font().pixelSize(), 11);
}

QTEST_MAIN(GridTest)
#include "tst_grid.moc"
