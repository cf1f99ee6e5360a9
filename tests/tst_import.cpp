/*
 * Drives the keyword import window through its real buttons, with a local HTTPS server playing the
 * keyword services and scripted dialogs in place of real ones. Keywords reach the grid from a web
 * answer, from a CSV file or straight from setTable(); Button2 then picks the keys whose frequency
 * exceeds a threshold into the main window's memo. The import source in article().import links the
 * two halves, because it decides which grid columns the pick reads as key and frequency. Tests
 * that call setTable() therefore either rely on the CsvFile source they start with or set another
 * one. init() must run before each test, since the server address goes into a services file in
 * that test's own program folder.
 */
#include "httpsserver.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

QWidget *form()
{
    return importWindow();
}

// Reads from row 0 down, so the heading cell comes first in the lists expected by the tests. The
// grid takes the column before the row, here and in setCell().
QStringList column(const GridModel &grid, int c)
{
    QStringList cells;
    for (int r = 0; r < grid.rowCountTotal(); ++r)
        cells << grid.cell(c, r);
    return cells;
}

// A Bukvarix table: keyword;a;b;broad;exact, UTF-8 fields.
const QByteArray bukTable =
    u"keyword;x;y;broad;exact\r\nкупить дом;;;5;50\r\nдом цена;;;30;7\r\n\"дом\";;;9;9\r\n"_qs.toUtf8();

} // namespace

class ImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void bukvarixImport();
    void bukvarixSortFollowsCheckBoxAndOverwrites();
    void bukvarixErrorKeepsGridAndSource();
    void wordstatImportAndFailure();
    void wordstatApiImport();
    void keywordQuotaWaitedOut();
    void emptyQueryIsSent();
    void csvImportChosenAndCancelled();
    void pick_data();
    void pick();
    void pickStopsAtBadNumber_data();
    void pickStopsAtBadNumber();
    void pickFollowsSourceAndCheckBox();
    void doubleClickAppendsPlanLineAndPlaysSound();
    void selectedCellFollowsOnlyTheUser();
    void csvImportWaitsForWebImport();

private:
    void setTable(const QList<QStringList> &rows);
    std::unique_ptr<TempFolders> m_dirs;
    std::unique_ptr<HttpsServer> m_server;
    std::unique_ptr<RecordingDesktop> m_desktop;
};

// The folders and the server must exist first: the services file is written into the program
// folder and carries the address the server got. Tests that need other services overwrite the file
// later, after the forms exist, as wordstatApiImport() does.
void ImportTest::init()
{
    m_dirs = std::make_unique<TempFolders>();
    m_server = std::make_unique<HttpsServer>();
    m_desktop = std::make_unique<RecordingDesktop>();
    m_server->writeServices(m_dirs->program(), "[keywords]\r\nbukvarix_base=" + m_server->base().toUtf8()
                                                   + "\r\nbukvarix_key=abcd\r\nwordstat_base="
                                                   + m_server->base().toUtf8() + "\r\nwordstat_token=T0ken\r\n");
    Dialogs::setScripted(true);
    createForms();
}

// Goes in the reverse order of init(), so the forms disappear while the desktop recorder, server
// and folders are still there. QTest uses one ImportTest object for the whole run, so without
// these resets the old members would live on until the next init() replaced them.
void ImportTest::cleanup()
{
    destroyForms();
    m_desktop.reset();
    m_server.reset();
    m_dirs.reset();
}

// Fills the grid without any import, so source and query stay as they were. Row 0 is the heading.
// The first row sets the column count, so the list must hold at least one row and later rows must
// not be longer than the first.
void ImportTest::setTable(const QList<QStringList> &rows)
{
    GridModel &grid = importGrid();
    grid.setRowCount(int(rows.size()));
    grid.setColCount(int(rows.first().size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setCell(c, r, rows[r][c]);
    }
}

// The exact frequencies 50, 7 and 9 must come out as 50, 9, 7. That shows a descending sort by
// number: compared as text, 9 would come before 50.
void ImportTest::bukvarixImport()
{
    m_server->answer("/v1/keywords/", {bukTable, "text/csv"});
    importUi().Edit1->setText(u"купить дом"_qs);
    clickAndWait(importUi().Button1);
    QCOMPARE(Dialogs::shown(), QStringList());
    // The space in the query is sent as a plus sign and the Cyrillic letters as percent-encoded
    // UTF-8, two bytes each.
    QCOMPARE(
        m_server->distinctLines(),
        QList<QByteArray>{"GET /v1/keywords/?q=%D0%BA%D1%83%D0%BF%D0%B8%D1%82%D1%8C+%D0%B4%D0%BE%D0%BC&api_key=abcd"
                          "&num=250&format=csv HTTP/1.1"});
    QCOMPARE(m_server->requests[0].header("User-Agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                                         "(KHTML, like Gecko) Chrome/102.0.0.0 Safari/537.36");
    // The answer is saved byte for byte, so the file keeps the service's row order and the quotes
    // round the last key, while the grid shows the rows sorted and unquoted.
    QCOMPARE(readBytes(m_dirs->work(u"buk.csv"_qs)), bukTable);
    QCOMPARE(headingsUi().Edit1->text(), u"купить дом"_qs);
    QCOMPARE(article().import.CurrentQuery, u"купить дом"_qs);
    QCOMPARE(article().import.ImportSource, KeywordSource::Bukvarix);
    // Sorted by the exact frequency (column 4), heading of column 4 replaced.
    QCOMPARE(column(importGrid(), 0), (QStringList{u"keyword"_qs, u"купить дом"_qs, u"дом"_qs, u"дом цена"_qs}));
    QCOMPARE(importGrid().cell(4, 0), u" \"!Весь !мир\""_qs);
    // The leading space counts: one space, two quotes, two exclamation marks, seven letters and
    // the inner space make 13.
    QCOMPARE(importGrid().cell(4, 0).size(), 13);
    QCOMPARE(importUi().StringGrid1->columnWidth(1), 120);
    QCOMPARE(importUi().StringGrid1->columnWidth(3), 170);
    QCOMPARE(importUi().StringGrid1->columnWidth(4), 120);
}

void ImportTest::bukvarixSortFollowsCheckBoxAndOverwrites()
{
    m_server->answer("/v1/keywords/", {bukTable, "text/csv"});
    // The check box moves the sort from column 4 to column 3. The broad frequencies 5, 30 and 9
    // then give 30, 9, 5, which puts the key that led by exact frequency last.
    settingsUi().CheckBox1->setChecked(true);
    clickAndWait(importUi().Button1);
    QCOMPARE(column(importGrid(), 0), (QStringList{u"keyword"_qs, u"дом цена"_qs, u"дом"_qs, u"купить дом"_qs}));
    // Shorter than the first answer on purpose of the checks below: a file not truncated would
    // keep a tail of the old table, and a grid not resized would keep more than the heading and
    // one row.
    const QByteArray second = "k;x;y;b;e\r\nновый;;;1;1\r\n";
    m_server->answer("/v1/keywords/", {second, "text/csv"});
    clickAndWait(importUi().Button1);
    QCOMPARE(readBytes(m_dirs->work(u"buk.csv"_qs)), second);
    QCOMPARE(importGrid().rowCountTotal(), 2);
}

void ImportTest::bukvarixErrorKeepsGridAndSource()
{
    // Gives the grid a CSV-style table, so that the cell checked at the end can tell an untouched
    // grid from a cleared one.
    setTable({{u"h"_qs, u"k"_qs, u"f"_qs}, {u"1"_qs, u"old"_qs, u"5"_qs}});
    m_server->answer("/v1/keywords/", {"", "text/plain", 403, "Forbidden"});
    importUi().Edit1->setText(u"окна"_qs);
    clickAndWait(importUi().Button1);
    QCOMPARE(Dialogs::shown(), QStringList{u"message: Ошибка: HTTP/1.1 403 Forbidden"_qs});
    // A failed Bukvarix request leaves the source alone, so the old table is still read with its
    // own layout. The query is different: it has already changed to the typed one when the error
    // arrives.
    QCOMPARE(article().import.ImportSource, KeywordSource::CsvFile);
    QCOMPARE(article().import.CurrentQuery, u"окна"_qs);
    QCOMPARE(importGrid().cell(1, 1), u"old"_qs);
}

void ImportTest::wordstatImportAndFailure()
{
    m_server->answer("/soft/wordstat.php", {"phrase,count\r\nокна,120\r\nокна пвх,40\r\n", "text/csv"});
    importUi().Edit1->setText(u"окна"_qs);
    clickAndWait(importUi().Button4);
    QCOMPARE(m_server->requests[0].line, "GET /soft/wordstat.php?words=%D0%BE%D0%BA%D0%BD%D0%B0&region=225&dostup=free"
                                         "&token=T0ken HTTP/1.1");
    QCOMPARE(article().import.ImportSource, KeywordSource::Wordstat);
    QCOMPARE(column(importGrid(), 0), (QStringList{u"phrase"_qs, u"окна"_qs, u"окна пвх"_qs}));
    QCOMPARE(importUi().StringGrid1->columnWidth(1), 60);

    // A failed Wordstat request leaves article().import.ImportSource at 2 over the old (CSV) table.
    setTable({{u"№"_qs, u"ключ"_qs, u"частота"_qs}, {u"1"_qs, u"дом"_qs, u"15"_qs}});
    // The successful import above has set the source to Wordstat. Putting it back means that the
    // Wordstat value checked after the failure can only come from the failed request.
    article().import.ImportSource = KeywordSource::CsvFile;
    m_server->answer("/soft/wordstat.php", {"", "text/plain", 502, "Bad Gateway"});
    clickAndWait(importUi().Button4);
    QCOMPARE(Dialogs::shown(), QStringList{u"message: Ошибка: HTTP/1.1 502 Bad Gateway"_qs});
    QCOMPARE(article().import.ImportSource, KeywordSource::Wordstat);
    // The next pick reads that table with the Wordstat layout: key column 0, frequency column 1.
    QTest::mouseClick(importUi().Button2, Qt::LeftButton);
    // Read with the CSV layout, the row would give the key дом and the frequency 15. With the
    // Wordstat layout column 1 holds the key text, and converting it to a number fails.
    QCOMPARE(Dialogs::shown().last(), u"error: 'дом' is not a valid integer value."_qs);
}

// The zero in Retry-After lets the second try follow without a real delay. The wait is silent: two
// requests arrive, no dialog appears, and the saved file holds the table and not the body of the
// refused answer.
void ImportTest::keywordQuotaWaitedOut()
{
    // Bukvarix says "too many requests" once, with when to come back: the table comes on the next try.
    m_server->answerInTurn("/v1/keywords/", {{"busy", "text/plain", 429, "Too Many Requests", {}, "Retry-After: 0\r\n"},
                                             {bukTable, "text/csv"}});
    importUi().Edit1->setText(u"купить дом"_qs);
    clickAndWait(importUi().Button1);
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(m_server->requests.size(), 2);
    QCOMPARE(readBytes(m_dirs->work(u"buk.csv"_qs)), bukTable);
}

void ImportTest::wordstatApiImport()
{
    // With a Search API key and folder and no script, the import asks the Wordstat API.
    m_server->writeServices(m_dirs->program(), "[searchapi]\r\napi_base=" + m_server->base().toUtf8()
                                                   + "\r\nfolder_id=b1gfolder\r\napi_key=apikey\r\nregion=2\r\n");
    // The service gives its counts as JSON strings, not numbers, and related phrases in a list of
    // their own.
    m_server->answer("/v2/wordstat/topRequests",
                     {R"({"totalCount": "5300", "results": [{"phrase": "окна", "count": "5300"},
                        {"phrase": "окна пвх", "count": "1200"}], "associations": [{"phrase": "двери", "count": "900"}]})",
                      "application/json"});
    importUi().Edit1->setText(u"окна"_qs);
    control<QSpinBox>(importWindow(), "numPhrasesBox")->setValue(50);
    clickAndWait(importUi().Button4);
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shown().join(u'\n')));
    const HttpsServer::Request &request = m_server->requests.first();
    QCOMPARE(request.line, QByteArray("POST /v2/wordstat/topRequests HTTP/1.1"));
    QCOMPARE(request.header("Authorization"), QByteArray("Api-Key apikey"));
    // Comparing parsed objects leaves the order of the members and the white space in the body
    // open. The types do matter: the 50 from the spin box must be sent as the string "50".
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{u"phrase"_qs, u"окна"_qs},
                                                                          {u"numPhrases"_qs, u"50"_qs},
                                                                          {u"regions"_qs, QJsonArray{u"2"_qs}},
                                                                          {u"devices"_qs, QJsonArray{u"DEVICE_ALL"_qs}},
                                                                          {u"folderId"_qs, u"b1gfolder"_qs}}));
    QCOMPARE(article().import.ImportSource, KeywordSource::Wordstat);
    QCOMPARE(article().import.CurrentQuery, u"окна"_qs);
    // Both lists of the answer end up in one table, results first and associations after them; the
    // third column keeps them apart.
    QCOMPARE(column(importGrid(), 0), (QStringList{u"Фраза"_qs, u"окна"_qs, u"окна пвх"_qs, u"двери"_qs}));
    QCOMPARE(column(importGrid(), 1), (QStringList{u"Показы"_qs, u"5300"_qs, u"1200"_qs, u"900"_qs}));
    QCOMPARE(column(importGrid(), 2), (QStringList{u"Тип"_qs, u"запрос"_qs, u"запрос"_qs, u"похожий"_qs}));
    // Picked as a Wordstat table: key column 0, frequency column 1.
    importUi().Edit2->setText(u"1000"_qs);
    // With the threshold at 1000 the counts 5300 and 1200 pass and 900 does not, so the related
    // phrase is left out because of its count.
    QTest::mouseClick(importUi().Button2, Qt::LeftButton);
    QCOMPARE(article().lines(ArticleText::Keys), (QStringList{u"окна"_qs, u"окна пвх"_qs}));
}

// An empty query is a valid request and not a reason to stop. The answer has a heading and no data
// rows, so the sort and the grid must also cope with an empty table.
void ImportTest::emptyQueryIsSent()
{
    m_server->answer("/v1/keywords/", {"k;a;b;c;d\r\n", "text/csv"});
    // Both places get an old value first; otherwise the checks for emptiness would pass even if
    // the import never touched them.
    headingsUi().Edit1->setText(u"старый"_qs);
    article().import.CurrentQuery = u"старый"_qs;
    clickAndWait(importUi().Button1);
    QCOMPARE(m_server->requests[0].line, "GET /v1/keywords/?q=&api_key=abcd&num=250&format=csv HTTP/1.1");
    QVERIFY(article().import.CurrentQuery.isEmpty());
    QVERIFY(headingsUi().Edit1->text().isEmpty());
}

void ImportTest::csvImportChosenAndCancelled()
{
    const QString file = m_dirs->work(u"keys.csv"_qs);
    // The Cyrillic here is one byte per letter, not UTF-8, so the cells checked below also prove
    // the decoding. The quotes round the key must be gone in the grid.
    writeBytes(file, "\xB9;\xCA\xEB\xFE\xF7;\xD7\xE0\xF1\xF2\xEE\xF2\xE0\r\n1;\"\xEE\xEA\xED\xE0\";50\r\n");
    importUi().Edit1->setText(u"typed"_qs);
    Dialogs::setNextFileName(file);
    QTest::mouseClick(importUi().Button3, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList{u"open: файл импорта|*.csv | "_qs + m_dirs->work()});
    QCOMPARE(importGrid().cell(1, 1), u"окна"_qs);
    QCOMPARE(importGrid().cell(1, 0), u"Ключ"_qs);
    // The query comes from the first key of the file, not from the text typed in Edit1. Unlike a
    // web import, a CSV import leaves the heading field alone.
    QCOMPARE(article().import.CurrentQuery, u"окна"_qs);
    QCOMPARE(article().import.ImportSource, KeywordSource::CsvFile);
    QVERIFY(headingsUi().Edit1->text().isEmpty());

    // Set to another source so that the CsvFile checked below can only come from the cancelled
    // import.
    article().import.ImportSource = KeywordSource::Bukvarix;
    Dialogs::clearShown();
    // No file name stands for a dialog the user cancels. Cancelling is not a no-op: the source
    // still becomes CsvFile, the table shrinks to two rows with an empty key, and the query is
    // cleared.
    Dialogs::setNextFileName(std::nullopt);
    QTest::mouseClick(importUi().Button3, Qt::LeftButton);
    QCOMPARE(Dialogs::shown().last(), u"message: Открытие файла остановлено"_qs);
    QVERIFY(importGrid().cell(1, 1).isEmpty());
    QCOMPARE(importGrid().rowCountTotal(), 2);
    QCOMPARE(article().import.ImportSource, KeywordSource::CsvFile);
    QVERIFY(article().import.CurrentQuery.isEmpty());
}

// The cases set no threshold and so run with the one the form starts with. The first case pins it:
// a frequency of 10 is refused and 11 is taken, so it is 10 and the comparison is strict.
void ImportTest::pick_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<QStringList>>("rows"); // CSV layout: number, key, frequency
    QTest::addColumn<QStringList>("after");
    QTest::newRow("strictly above the threshold")
        << QString() << QList<QStringList>{{u"1"_qs, u"десять"_qs, u"10"_qs}, {u"2"_qs, u"одиннадцать"_qs, u"11"_qs}}
        << QStringList{u"одиннадцать"_qs};
    // Keys count as present only if they match exactly. The list has a capital letter in one line
    // and a trailing space in the other, so both table keys are added as new ones.
    QTest::newRow("case-sensitive, no trimming")
        << u"Купить дом\nдом цена \n"_qs
        << QList<QStringList>{{u"1"_qs, u"купить дом"_qs, u"20"_qs}, {u"2"_qs, u"дом цена"_qs, u"20"_qs}}
        << QStringList{u"Купить дом"_qs, u"дом цена "_qs, u"купить дом"_qs, u"дом цена"_qs};
    // The key дом is already in the list and is not added again. The second окна is checked
    // against a list that by then holds the first, so a pick must also see the keys it has just
    // added.
    QTest::newRow("key twice in the table, once in the list") << u"дом"_qs
                                                              << QList<QStringList>{{u"1"_qs, u"окна"_qs, u"20"_qs},
                                                                                    {u"2"_qs, u"дом"_qs, u"30"_qs},
                                                                                    {u"3"_qs, u"окна"_qs, u"40"_qs}}
                                                              << QStringList{u"дом"_qs, u"окна"_qs};
    // The dollar sign marks a hexadecimal number, so $10 is 16 and passes the threshold of 10;
    // read as decimal 10 it would be refused.
    QTest::newRow("hexadecimal frequency")
        << QString() << QList<QStringList>{{u"1"_qs, u"hex"_qs, u"$10"_qs}} << QStringList{u"hex"_qs};
}

void ImportTest::pick()
{
    QFETCH(QString, keys);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, after);
    // The heading goes in as row 0. Its frequency cell is no number, so the check for no dialogs
    // also proves that the pick starts at row 1.
    setTable(QList<QStringList>{{u"№"_qs, u"Ключ"_qs, u"Частота"_qs}} + rows);
    mainUi().Memo1->setPlainText(keys);
    QTest::mouseClick(importUi().Button2, Qt::LeftButton);
    QCOMPARE(memoLines(mainUi().Memo1), after);
    QCOMPARE(Dialogs::shown(), QStringList());
}

void ImportTest::pickStopsAtBadNumber_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("badFrequency");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("message");
    // Row 1 with 20 passes and is kept. The space inside 1 000 makes row 2 fail, and row 3 is not
    // reached although its 30 would pass.
    QTest::newRow("bad frequency keeps earlier keys")
        << u"10"_qs << u"1 000"_qs << QStringList{u"первый"_qs} << u"error: '1 000' is not a valid integer value."_qs;
    // All frequencies are valid in this case, so only the threshold can fail. It does so before a
    // key is added, and the memo stays empty.
    QTest::newRow("empty threshold stops at the first row")
        << QString() << u"20"_qs << QStringList() << u"error: '' is not a valid integer value."_qs;
}

void ImportTest::pickStopsAtBadNumber()
{
    QFETCH(QString, threshold);
    QFETCH(QString, badFrequency);
    QFETCH(QStringList, after);
    QFETCH(QString, message);
    setTable({{u"№"_qs, u"Ключ"_qs, u"Частота"_qs},
              {u"1"_qs, u"первый"_qs, u"20"_qs},
              {u"2"_qs, u"второй"_qs, badFrequency},
              {u"3"_qs, u"третий"_qs, u"30"_qs}});
    importUi().Edit2->setText(threshold);
    QTest::mouseClick(importUi().Button2, Qt::LeftButton);
    QCOMPARE(memoLines(mainUi().Memo1), after);
    // Exactly one message: the first bad number ends the whole pick instead of skipping the row.
    QCOMPARE(Dialogs::shown(), QStringList{message});
}

// The two keys have opposite frequencies, 100 broad with 1 exact and the reverse, so each setting
// of the check box lets just one pass. The second pick adds to the memo and keeps the first
// result.
void ImportTest::pickFollowsSourceAndCheckBox()
{
    setTable({{u"k"_qs, u"a"_qs, u"b"_qs, u"broad"_qs, u"exact"_qs},
              {u"широкий"_qs, u""_qs, u""_qs, u"100"_qs, u"1"_qs},
              {u"точный"_qs, u""_qs, u""_qs, u"1"_qs, u"100"_qs}});
    article().import.ImportSource = KeywordSource::Bukvarix;
    QTest::mouseClick(importUi().Button2, Qt::LeftButton);
    QCOMPARE(memoLines(mainUi().Memo1), QStringList{u"точный"_qs});
    settingsUi().CheckBox1->setChecked(true);
    QTest::mouseClick(importUi().Button2, Qt::LeftButton);
    QCOMPARE(memoLines(mainUi().Memo1), (QStringList{u"точный"_qs, u"широкий"_qs}));
}

void ImportTest::doubleClickAppendsPlanLineAndPlaysSound()
{
    // A plan line is the cell without its quotes and with a capital first letter, ё included. A
    // leading digit stays as it is, and a cell of nothing but quotes gives an empty line.
    QCOMPARE(planLineFromCell(u"\"купить дом\""_qs), u"Купить дом"_qs);
    QCOMPARE(planLineFromCell(u"ёлка"_qs), u"Ёлка"_qs);
    QCOMPARE(planLineFromCell(u"1 окно"_qs), u"1 окно"_qs);
    QCOMPARE(planLineFromCell(u"\"\""_qs), QString());

    showWindow(form());
    StringGrid *view = importUi().StringGrid1;
    // Before any selection: an empty plan line, and the sound all the same.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
    // Appending an empty line to an empty memo leaves a single line break. It is still there at
    // the end of the test as the empty first line.
    QCOMPARE(headingsUi().Memo2->toPlainText(), u"\n"_qs);
    QCOMPARE(m_desktop->calls, QStringList{u"play "_qs + m_dirs->work(u"Sound.wav"_qs)});
    // The stop follows on its own some time after the play, so it has to be waited for, while the
    // check above sees the play alone.
    QTRY_COMPARE(m_desktop->calls.size(), 2);
    QCOMPARE(m_desktop->calls.last(), u"stop"_qs);

    setTable({{u"h"_qs, u"h"_qs}, {u"\"купить дом\""_qs, u"5"_qs}});
    // The view shows no heading row among its cells: its row 0 is row 1 of the grid, here the
    // quoted key.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QCOMPARE(article().import.SelectedCell, u"\"купить дом\""_qs);
    // Moving by keyboard is a choice by the user too and must update the selected cell just as a
    // click does.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(article().import.SelectedCell, u"5"_qs);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(article().import.SelectedCell, u"\"купить дом\""_qs);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QCOMPARE(memoLines(headingsUi().Memo2), (QStringList{QString(), u"Купить дом"_qs}));
}

void ImportTest::selectedCellFollowsOnlyTheUser()
{
    showWindow(form());
    // Keyboard focus reaches a widget only in an active window, and the Tab step below depends on
    // it.
    QVERIFY(QTest::qWaitForWindowActive(form()));
    StringGrid *view = importUi().StringGrid1;
    setTable({{u"h"_qs}, {u"первый"_qs}, {u"второй"_qs}, {u"третий"_qs}});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    QCOMPARE(article().import.SelectedCell, u"третий"_qs);

    // A load that shrinks the grid moves Qt's current cell; the user picked none.
    setTable({{u"h"_qs}, {u"один"_qs}});
    QCOMPARE(article().import.SelectedCell, u"третий"_qs);
    // Nor does focus entering the grid pick one.
    importUi().Edit2->setFocus();
    // Without a current cell the view may choose one itself when focus arrives, which is the case
    // to be told apart from a choice by the user.
    view->setCurrentIndex(QModelIndex());
    QTest::keyClick(importUi().Edit2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), view);
    QCOMPARE(article().import.SelectedCell, u"третий"_qs);
    // A double click on empty space appends the cell the user picked.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 300));
    // The line comes from the remembered text and not from the grid, which no longer has that row
    // after the second setTable().
    QCOMPARE(memoLines(headingsUi().Memo2), QStringList{u"Третий"_qs});
}

void ImportTest::csvImportWaitsForWebImport()
{
    HttpsServer::Answer slow(bukTable, "text/csv");
    // Stretches the answer out so that the import is still running when the timer fires after 100
    // ms.
    slow.trickleMs = 5;
    m_server->answer("/v1/keywords/", slow);
    const QString file = m_dirs->work(u"keys.csv"_qs);
    writeBytes(file, "a;b;c\r\n1;csv;9\r\n");
    importUi().Edit1->setText(u"дом"_qs);
    bool csvPressed = false;
    // Must be started before clickAndWait(), which returns only when the import is over. The
    // callback runs inside that wait.
    QTimer::singleShot(100, form(), [&] {
        // A file name is ready, so if the press did get through, the CSV table would load and the
        // checks on the grid and the source would fail.
        Dialogs::setNextFileName(file);
        QTest::mouseClick(importUi().Button3, Qt::LeftButton);
        csvPressed = true;
    });
    clickAndWait(importUi().Button1);
    // Without this the test would also pass if the import ended before the timer fired and the CSV
    // button was never pressed.
    QVERIFY(csvPressed);
    QCOMPARE(Dialogs::shown(), QStringList()); // no file dialog, no message
    QCOMPARE(column(importGrid(), 0), (QStringList{u"keyword"_qs, u"купить дом"_qs, u"дом"_qs, u"дом цена"_qs}));
    QCOMPARE(article().import.ImportSource, KeywordSource::Bukvarix);
}

QTEST_MAIN(ImportTest)
#include "tst_import.moc"
