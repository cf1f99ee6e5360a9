/*
 * Checks that one button click turns the template tz.txt in the working folder into a finished
 * brief in the program folder's tz subfolder, with the same content as JSON beside it. Most tests
 * fill form controls, write a template, click Button4 and compare the files, the recorded dialogs
 * and the recorded desktop calls. ReplaceMarker and the page list JSON are tested directly,
 * without the forms. Folders, forms and the desktop recorder are rebuilt around each test, so no
 * test depends on what another left behind.
 */
#include "brief/brief.h"
#include "brief/briefdata.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "text/textfile.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

namespace {

// UTF-8 byte order mark. Templates written with it must give briefs that start with it too; the
// windows-1251 rows go without a mark.
const QByteArray bom("\xEF\xBB\xBF");

} // namespace

// Qt Test calls the private slots in declaration order. A slot ending in _data supplies rows for
// the slot of the same name, and init() and cleanup() run around every row, not just once per
// function.
class BriefTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesJsonReadsBack_data();
    void pagesJsonReadsBack();
    void init();
    void cleanup();
    void replaceMarker_data();
    void replaceMarker();
    void briefFromTemplate_data();
    void briefFromTemplate();
    void briefAsDataBesideIt();
    void encodingsKeptByteForByte_data();
    void encodingsKeptByteForByte();
    void titleFromQueryThenMainTitle();
    void titleDialogLoopsUntilConfirmed();
    void secondRunReplacesFirstAndFolderOpensOnRequest();
    void failures_data();
    void failures();
    void longestTitleTakesShortenedCompanions();

private:
    // Kept out of the slots section, otherwise Qt Test would run it as a test of its own.
    void fillWorkspace();
    std::unique_ptr<TempFolders> m_dirs;
    std::unique_ptr<RecordingDesktop> m_desktop;
};

// Gives every data row fresh folders, a new recorder, scripted dialogs and new forms. The
// folder-opening option starts off, so only tests that tick it can cause a desktop call.
void BriefTest::init()
{
    m_dirs = std::make_unique<TempFolders>();
    m_desktop = std::make_unique<RecordingDesktop>();
    Dialogs::setScripted(true);
    // The button does not create this folder itself: the "missing tz folder" row removes it again
    // and expects an error.
    QDir(m_dirs->program()).mkdir(u"tz"_qs);
    createForms();
    settingsUi().CheckBox2->setChecked(false);
}

// Undoes init() in reverse, so the forms are destroyed while the recorder and the folders still
// exist.
void BriefTest::cleanup()
{
    destroyForms();
    m_desktop.reset();
    m_dirs.reset();
}

// Puts a distinct value behind each marker: main Memo2 feeds [word], ListBox2 [istoznik], headings
// Memo2 [podzagolovok], ComboBox2 [koliz], Edit1 [name], Memo4 [keys] and headings Memo3
// [warning]. The expected briefs and JSON depend on these exact values.
void BriefTest::fillWorkspace()
{
    const HeadingsControls headUi = headingsUi();
    mainUi().Memo2->setPlainText(u"окно\nцена\n"_qs);
    headUi.ListBox2->addItems({u"https://a.example/"_qs, u"https://b.example/"_qs});
    // The plan and the requirements each contain a marker themselves. That makes the order of
    // replacement visible in the brief.
    headUi.Memo2->setPlainText(u"Как выбрать окно\n[koliz]"_qs);
    headUi.ComboBox2->setEditText(u"2000"_qs);
    headUi.Edit1->setText(u"пластиковые окна"_qs);
    mainUi().Memo4->setPlainText(u"купить диван\nдиван цена"_qs);
    headUi.Memo3->setPlainText(u"Без воды [name]"_qs);
}

// Each source line is inserted with a break after it, so whatever followed the marker starts a new
// line. "Объём: [koliz] знаков" with the source "2000" becomes "Объём: 2000" and " знаков"; with
// an empty source no break is added.
void BriefTest::replaceMarker_data()
{
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("marker inside a line pushes the rest down")
        << QStringList{u"Объём: [koliz] знаков"_qs} << u"[koliz]"_qs << QStringList{u"2000"_qs}
        << QStringList{u"Объём: 2000"_qs, u" знаков"_qs};
    QTest::newRow("marker alone on its line leaves an empty line")
        << QStringList{u"[keys]"_qs} << u"[keys]"_qs << QStringList{u"купить диван"_qs, u"диван цена"_qs}
        << QStringList{u"купить диван"_qs, u"диван цена"_qs, QString()};
    QTest::newRow("empty source removes the marker only")
        << QStringList{u"Слова: [word]!"_qs} << u"[word]"_qs << QStringList() << QStringList{u"Слова: !"_qs};
    QTest::newRow("other case stays") << QStringList{u"[Word]"_qs} << u"[word]"_qs << QStringList{u"x"_qs}
                                      << QStringList{u"[Word]"_qs};
    // The search goes on after the inserted text. A source that contains its own marker therefore
    // ends instead of looping, and the second [name] of the original line is still found.
    QTest::newRow("every occurrence, inserted text not searched again")
        << QStringList{u"[name] и [name]"_qs} << u"[name]"_qs << QStringList{u"[name]"_qs}
        << QStringList{u"[name]"_qs, u" и [name]"_qs, QString()};
    QTest::newRow("lone breaks in a source become lines")
        << QStringList{u"[w]"_qs} << u"[w]"_qs << QStringList{u"a\rb"_qs} << QStringList{u"a"_qs, u"b"_qs, QString()};
}

void BriefTest::replaceMarker()
{
    QFETCH(QStringList, text);
    QFETCH(QString, marker);
    QFETCH(QStringList, source);
    QFETCH(QStringList, result);
    QCOMPARE(ReplaceMarker(text, marker, source), result);
}

void BriefTest::briefFromTemplate_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("brief");
    QTest::newRow("size inside a line") << u"Объём: [koliz] знаков"_qs << u"Объём: 2000\r\n знаков\r\n"_qs;
    // [podzagolovok] is filled before [koliz], so the [koliz] in the plan becomes 2000 as well.
    // Two empty lines remain, one from the rest after each of the two markers.
    QTest::newRow("plan line with a later marker is replaced again")
        << u"[podzagolovok]"_qs << u"Как выбрать окно\r\n2000\r\n\r\n\r\n"_qs;
    // [name] has already been handled when [warning] is filled, so a [name] brought in by the
    // requirements stays as text.
    QTest::newRow("requirements line with an earlier marker stays") << u"[warning]"_qs << u"Без воды [name]\r\n\r\n"_qs;
    QTest::newRow("all markers") << u"[name]|[word][istoznik][keys]"_qs
                                 << u"пластиковые окна\r\n|окно\r\nцена\r\nhttps://a.example/\r\nhttps://b.example/\r\n"
                                    u"купить диван\r\nдиван цена\r\n\r\n"_qs;
    // Line ends come out as CRLF whatever the template used, and the last line gets one even if
    // the template had none.
    QTest::newRow("no markers, lf template") << u"a\nb\n\nc"_qs << u"a\r\nb\r\n\r\nc\r\n"_qs;
    QTest::newRow("other case left alone") << u"[Word] [NAME]"_qs << u"[Word] [NAME]\r\n"_qs;
}

// Compares the file with the expected text, then checks that Memo3 shows the same lines.
void BriefTest::briefFromTemplate()
{
    QFETCH(QString, templ);
    QFETCH(QString, brief);
    fillWorkspace();
    writeBytes(m_dirs->work(u"tz.txt"_qs), bom + templ.toUtf8());
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    // An empty list means the run raised no error and asked for no title, as the query field
    // already supplied one.
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(QString::fromUtf8(readBytes(m_dirs->program(u"tz/пластиковые окна.txt"_qs))),
             QString::fromUtf8(bom) + brief);
    QCOMPARE(memoLines(mainUi().Memo3), splitLines(brief));
}

// The JSON holds the inputs as entered: [koliz] and [name] stay unreplaced in the plan and the
// requirements, unlike in the text brief.
void BriefTest::briefAsDataBesideIt()
{
    fillWorkspace();
    writeBytes(m_dirs->work(u"tz.txt"_qs), bom + "[name]");
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList());
    const QJsonObject data =
        QJsonDocument::fromJson(readBytes(m_dirs->program(u"tz/пластиковые окна.json"_qs))).object();
    QCOMPARE(data.value(u"format"_qs).toInt(), 1);
    QCOMPARE(data.value(u"program"_qs).toString(), u"Lorvane 1.0"_qs);
    const QDateTime created = QDateTime::fromString(data.value(u"created"_qs).toString(), Qt::ISODate);
    // The time must be stored with a UTC mark; without one Qt would parse it as local time. The
    // next check allows a minute between writing and comparing.
    QVERIFY(created.isValid() && created.timeSpec() == Qt::UTC);
    QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    QCOMPARE(data.value(u"query"_qs).toString(), u"пластиковые окна"_qs);
    QCOMPARE(data.value(u"title"_qs).toString(), u"пластиковые окна"_qs);
    QCOMPARE(data.value(u"size"_qs).toInt(), 2000);
    // The extra parentheses keep the comma inside the braces from splitting the QCOMPARE macro's
    // arguments. Lists with a single element do without them.
    QCOMPARE(data.value(u"plan"_qs).toArray(), (QJsonArray{u"Как выбрать окно"_qs, u"[koliz]"_qs}));
    QCOMPARE(data.value(u"keys"_qs).toArray(), (QJsonArray{u"купить диван"_qs, u"диван цена"_qs}));
    QCOMPARE(data.value(u"requirements"_qs).toArray(), QJsonArray{u"Без воды [name]"_qs});
    QCOMPARE(data.value(u"sources"_qs).toArray(), (QJsonArray{u"https://a.example/"_qs, u"https://b.example/"_qs}));
    // No analysis ran: the counts are null.
    QCOMPARE(
        data.value(u"words"_qs).toArray(),
        (QJsonArray{
            QJsonObject{{u"word"_qs, u"окно"_qs}, {u"recommended"_qs, QJsonValue()}, {u"pages"_qs, QJsonValue()}},
            QJsonObject{{u"word"_qs, u"цена"_qs}, {u"recommended"_qs, QJsonValue()}, {u"pages"_qs, QJsonValue()}}}));
    // What a program reads back is what was written.
    QCOMPARE(readBriefFile(m_dirs->program(u"tz/пластиковые окна.json"_qs)).keys,
             (QStringList{u"купить диван"_qs, u"диван цена"_qs}));
}

// The brief must come out in the template's own encoding, including its byte order mark or the
// lack of one.
void BriefTest::encodingsKeptByteForByte_data()
{
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("brief");
    const QString text = u"ТЗ: [koliz]"_qs;
    const QString filled = u"ТЗ: 2000\r\n\r\n"_qs;
    QTest::newRow("utf-8 with bom") << bom + text.toUtf8() << bom + filled.toUtf8();
    QTest::newRow("utf-16 le") << "\xFF\xFE" + utf16(text, true) << "\xFF\xFE" + utf16(filled, true);
    QTest::newRow("utf-16 be") << "\xFE\xFF" + utf16(text, false) << "\xFE\xFF" + utf16(filled, false);
    QTest::newRow("windows-1251") << QByteArray("\xD2\xC7: [koliz]") << QByteArray("\xD2\xC7: 2000\r\n\r\n");
    // The literal is split after \xA0 because a hex escape takes every hex digit that follows, so
    // the 2000 would become part of it. The row also shows that no-break spaces survive, even
    // alone on a line.
    QTest::newRow("windows-1251 no-break spaces") << QByteArray("\xD2\xC7:\xA0[koliz]\xA0\xA0")
                                                  << QByteArray("\xD2\xC7:\xA0"
                                                                "2000\r\n\xA0\xA0\r\n");
    // U+2028 is not treated as a line break: it stays inside the line and is not turned into CRLF.
    QTest::newRow("utf-8 line separator")
        << bom + u"a\u2028b [koliz]"_qs.toUtf8() << bom + u"a\u2028b 2000\r\n\r\n"_qs.toUtf8();
}

void BriefTest::encodingsKeptByteForByte()
{
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, brief);
    headingsUi().ComboBox2->setEditText(u"2000"_qs);
    headingsUi().Edit1->setText(u"статья"_qs);
    writeBytes(m_dirs->work(u"tz.txt"_qs), templ);
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(readBytes(m_dirs->program(u"tz/статья.txt"_qs)), brief);
}

// The query names the brief when there is one; with it cleared, the main form's title is used. The
// chosen text becomes both the file name and the [name] value.
void BriefTest::titleFromQueryThenMainTitle()
{
    writeBytes(m_dirs->work(u"tz.txt"_qs), bom + "[name]");
    mainUi().Edit1->setText(u"Заголовок"_qs);
    headingsUi().Edit1->setText(u"запрос"_qs);
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(readBytes(m_dirs->program(u"tz/запрос.txt"_qs)), bom + u"запрос\r\n\r\n"_qs.toUtf8());
    headingsUi().Edit1->clear();
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(readBytes(m_dirs->program(u"tz/Заголовок.txt"_qs)), bom + u"Заголовок\r\n\r\n"_qs.toUtf8());
    QVERIFY(Dialogs::shown().isEmpty());
}

// The answers are used in turn: a cancelled dialog brings the message and a new prompt, an empty
// entry just prompts again, and the third is accepted. Its outer spaces are kept in the file name
// and in the text.
void BriefTest::titleDialogLoopsUntilConfirmed()
{
    writeBytes(m_dirs->work(u"tz.txt"_qs), bom + "[name]");
    Dialogs::setNextInput(std::nullopt);
    Dialogs::setNextInput(u""_qs);
    Dialogs::setNextInput(u" Статья "_qs);
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    const QString input = u"input: Название статьи | Ввведите название статьи"_qs;
    QCOMPARE(Dialogs::shown(), (QStringList{input, u"message: Вы не ввели данные"_qs, input, input}));
    QCOMPARE(readBytes(m_dirs->program(u"tz/ Статья .txt"_qs)), bom + u" Статья \r\n\r\n"_qs.toUtf8());
}

// The second click overwrites the brief instead of adding to it or picking another name. The
// folder is opened only on the run with CheckBox2 ticked.
void BriefTest::secondRunReplacesFirstAndFolderOpensOnRequest()
{
    headingsUi().Edit1->setText(u"статья"_qs);
    writeBytes(m_dirs->work(u"tz.txt"_qs), bom + "first");
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QVERIFY(m_desktop->calls.isEmpty());
    writeBytes(m_dirs->work(u"tz.txt"_qs), bom + "second");
    settingsUi().CheckBox2->setChecked(true);
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(readBytes(m_dirs->program(u"tz/статья.txt"_qs)), bom + "second\r\n");
    QCOMPARE(m_desktop->calls, QStringList{u"open "_qs + m_dirs->program(u"tz"_qs)});
}

void BriefTest::failures_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("templatePresent");
    QTest::addColumn<bool>("folderPresent");
    QTest::addColumn<QString>("message"); // %W: working folder, %P: program folder
    QTest::newRow("missing tz.txt") << u"статья"_qs << false << true
                                    << u"Cannot open file \"%W/tz.txt\". No such file or directory."_qs;
    // The expected text stops after the file name because the test compares only the start of the
    // message, leaving the reason open.
    QTest::newRow("missing tz folder") << u"статья"_qs << true << false
                                       << u"Cannot create file \"%P/tz/статья.txt\". "_qs;
    // The message shows the path as joined, with the dots unresolved.
    QTest::newRow("title with a slash") << u"../../evil"_qs << true << true
                                        << u"Cannot create file \"%P/tz/../../evil.txt\". Invalid argument."_qs;
    QTest::newRow("title dot-dot") << u".."_qs << true << true
                                   << u"Cannot create file \"%P/tz/...txt\". Invalid argument."_qs;
    // 126 Cyrillic letters and ".txt": 256 bytes.
    QTest::newRow("title too long") << QString(126, u'я') << true << true
                                    << u"Cannot create file \"%P/tz/"_qs + QString(126, u'я')
                                           + u".txt\". File name too long: at most 255 bytes."_qs;
}

void BriefTest::failures()
{
    QFETCH(QString, title);
    QFETCH(bool, templatePresent);
    QFETCH(bool, folderPresent);
    QFETCH(QString, message);
    // With the option on, the empty call list at the end proves that a failed run skips opening
    // the folder.
    settingsUi().CheckBox2->setChecked(true);
    if (templatePresent)
        writeBytes(m_dirs->work(u"tz.txt"_qs), bom + "[name]");
    if (!folderPresent)
        QDir(m_dirs->program(u"tz"_qs)).removeRecursively();
    headingsUi().Edit1->setText(title);
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(Dialogs::shown().size(), 1);
    // The placeholders can only be filled here, since the temporary folders do not exist yet when
    // the rows are described.
    const QString expected =
        u"error: "_qs + QString(message).replace(u"%W"_qs, m_dirs->work()).replace(u"%P"_qs, m_dirs->program());
    QVERIFY2(Dialogs::shown().first().startsWith(expected), qPrintable(Dialogs::shown().first()));
    QVERIFY(m_desktop->calls.isEmpty());
    QCOMPARE(QDir(m_dirs->program()).entryList(QDir::Files), QStringList());
    // A failed run may leave neither a brief nor its JSON. Listing a folder that does not exist
    // gives an empty list, so the missing-folder row passes too.
    QCOMPARE(QDir(m_dirs->program(u"tz"_qs)).entryList(QDir::Files), QStringList());
}

void BriefTest::longestTitleTakesShortenedCompanions()
{
    // 125 Cyrillic letters: its ".txt" makes 254 bytes and fits; ".pages.json" would not.
    const QString title = QString(125, u'я');
    fillWorkspace();
    headingsUi().Edit1->setText(title);
    writeBytes(m_dirs->work(u"tz.txt"_qs), bom + "[name]");
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList());
    QVERIFY(QFileInfo::exists(m_dirs->program(u"tz/"_qs + title + u".txt"_qs)));
    // The pages path is derived from the data path, so both share one shortened stem. The data
    // name is shortened although 250 bytes plus ".json" would be exactly 255; ".pages.json" would
    // reach 261.
    const QString data = briefDataPath(title);
    QVERIFY2(QFileInfo::exists(data) && QFileInfo::exists(briefPagesPath(data)), qPrintable(data));
    QVERIFY(QFileInfo(data).fileName().contains(u'-'));
    QVERIFY(QFile::encodeName(QFileInfo(briefPagesPath(data)).fileName()).size() <= 255);
    QVERIFY(briefSetWhole(title));
    // The text check reads it, the pages beside it.
    QCOMPARE(readBriefFile(data).title, title);
}

QTEST_MAIN(BriefTest)
void BriefTest::pagesJsonReadsBack_data()
{
    QTest::addColumn<QList<BriefPage>>("pages");
    QTest::newRow("none") << QList<BriefPage>();
    QTest::newRow("an address to escape, no shingles")
        << QList<BriefPage>{{u"https://окна.example/?q=\"a\"\\b\n"_qs, {}}};
    // The largest 64-bit value would lose digits as a JSON number, which is a double; as raw bytes
    // in base64 it survives.
    QTest::newRow("two pages") << QList<BriefPage>{{u"https://a.example/"_qs, {1, 2, 0xFFFFFFFFFFFFFFFFULL}},
                                                   {u"https://b.example/"_qs, {42}}};
}

// Builds the same document with Qt's classes and compares bytes. QJsonObject keeps its keys
// sorted, so pagesJson must write "format" before "pages" and "shingles" before "url", with no
// spaces.
void BriefTest::pagesJsonReadsBack()
{
    // Written by hand for speed, the file is what Qt's JSON writer would write, and reads back.
    QFETCH(QList<BriefPage>, pages);
    const QByteArray json = pagesJson(pages);
    QJsonArray array;
    for (const BriefPage &page : pages) {
        // Each hash contributes its eight bytes in the machine's own order. On a little-endian
        // machine 42 is 2A followed by seven zero bytes, which gives "KgAAAAAAAAA=".
        QByteArray bytes;
        for (const quint64 hash : page.shingles)
            bytes.append(reinterpret_cast<const char *>(&hash), sizeof hash);
        array.append(QJsonObject{{u"url"_qs, page.url}, {u"shingles"_qs, QString::fromLatin1(bytes.toBase64())}});
    }
    QCOMPARE(json, QJsonDocument(QJsonObject{{u"format"_qs, 1}, {u"pages"_qs, array}}).toJson(QJsonDocument::Compact));
    const QList<BriefPage> read = readPagesJson(json, u"x.pages.json"_qs);
    // QCOMPARE leaves the function on a mismatch, so the loop below never indexes past the end of
    // a shorter list.
    QCOMPARE(read.size(), pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QCOMPARE(read[i].url, pages[i].url);
        QCOMPARE(read[i].shingles, pages[i].shingles);
    }
}

#include "tst_brief.moc"
