/*
 * Drives the "Службы" window as a user would, with typed keys and mouse clicks, and checks what
 * reaches services.ini, the local HTTPS server and the recorded dialogs. Each test starts with
 * fresh folders, server and forms; most write a services.ini first and then open the window, which
 * fills its fields from it. Edits stay in the fields until the save button is clicked, while the
 * check button works on the fields as typed. Since dialogs are scripted, any answer a test needs
 * from one has to be set before the click that raises it.
 */
#include "blocking/blocking.h"
#include "httpsserver.h"
#include "query/harvest.h"
#include "seams/dialogs.h"
#include "settings/services.h"
#include "testfiles.h"
#include "testsupport.h"
#include "testwindows.h"
#include "text/textfile.h"
#include "windows/createforms.h"

#include <QDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

// A services.ini as a user keeps it: comments, a blank line, a key and a
// section the program does not know, in Windows-1251.
QByteArray userServices(const QString &base)
{
    // Made so that a save shows each case: timeout_s stands empty and is filled in place, and
    // [headings] is absent and has to be added. ca_file names the tests' authority, so that a
    // request made with these settings accepts the local server's certificate.
    return encodeText(u"; мои службы\r\n"
                      "[search]\r\n"
                      "; XMLProxy\r\n"
                      "xmlproxy_endpoint=https://old.example/search/xml\r\n"
                      "xmlproxy_user=me@example.com\r\n"
                      "xmlproxy_key=old-key\r\n"
                      "region=213\r\n"
                      "\r\n"
                      "[network]\r\n"
                      "ca_file=%1/ca.pem\r\n"
                      "timeout_s=\r\n"
                      "[extra]\r\n"
                      "note=keep me\r\n"_qs.arg(base),
                      TextEncoding::Ansi);
}

// Types over the field's old text key by key, so that what the field refuses is dropped as it
// would be for a user: "1a5 " leaves "15" in timeout_s. An empty text just clears the field.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text); // Qt Test types ASCII keys only
}

// The button beside a field ("Показать", "Выбрать…", "Проверить").
QPushButton *buttonOf(const ServicesWindow *window, const QString &field)
{
    // These buttons share one object name, so they are told apart by their accessible name,
    // "section/key", as in "network/ca_file". Null when there is no such button; callers verify
    // that before clicking.
    for (QPushButton *button : window->findChildren<QPushButton *>(u"button"_qs)) {
        if (button->accessibleName() == field)
            return button;
    }
    return nullptr;
}

} // namespace

class ServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fieldsFilledChangedAndSaved();
    void saveKeepsEditsMadeElsewhere();
    void showRevealsAKey();
    void caFileChosenInTheFileDialog();
    void checkTriesTheAddressAlone_data();
    void checkTriesTheAddressAlone();
    void failedWriteKeepsWhatWasTyped();
    void errorBoxOpensServicesOnTheMissingKey_data();
    void errorBoxOpensServicesOnTheMissingKey();
    void shippedFileHasACommentForEveryKey();

private:
    ServicesWindow *openServices();
    QString program(const QString &name) const { return m_dirs->program(name); }

    std::unique_ptr<TempFolders> m_dirs;
    std::unique_ptr<HttpsServer> m_server;
};

// Dialogs are scripted before the forms exist, so that a box raised at any later point is recorded
// instead of waiting for a user.
void ServicesTest::init()
{
    Dialogs::setScripted(true);
    m_dirs = std::make_unique<TempFolders>();
    m_server = std::make_unique<HttpsServer>();
    createForms();
}

// Undoes init() in reverse: the forms go while the server and the folders they work with are still
// there.
void ServicesTest::cleanup()
{
    destroyForms();
    m_server.reset();
    m_dirs.reset();
}

// Opens the window through the menu, as a user does. Null means it did not become visible. The
// window is one object that servicesWindow() hands out again and again, so a pointer to it still
// serves after it is closed and reopened.
ServicesWindow *ServicesTest::openServices()
{
    // Found by its place, the second entry of the menu: a new entry above it would move the index.
    mainUi().N1->actions().at(1)->trigger(); // "Службы"
    ServicesWindow *window = servicesWindow();
    return window->isVisible() ? window : nullptr;
}

void ServicesTest::fieldsFilledChangedAndSaved()
{
    writeBytes(program(u"services.ini"_qs), userServices(QStringLiteral(TEST_DATA_DIR)));
    // Starts readable by group and others (0644), so that the 0600 checked after the save can only
    // come from the save.
    QFile::setPermissions(program(u"services.ini"_qs),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ServicesWindow *w = openServices();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), u"Службы"_qs);
    QCOMPARE(w->field(u"search"_qs, u"xmlproxy_endpoint"_qs)->text(), u"https://old.example/search/xml"_qs);
    QCOMPARE(w->field(u"search"_qs, u"xmlproxy_user"_qs)->text(), u"me@example.com"_qs);
    QCOMPARE(w->field(u"search"_qs, u"xmlproxy_key"_qs)->text(), u"old-key"_qs);
    QCOMPARE(w->field(u"search"_qs, u"xmlproxy_key"_qs)->echoMode(), QLineEdit::Password);
    // A key the file lacks shows as an empty field.
    QCOMPARE(w->field(u"search"_qs, u"engine_base"_qs)->text(), QString());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    saveScreenshot(w, u"services-filled"_qs);

    retype(w->field(u"search"_qs, u"xmlproxy_endpoint"_qs), m_server->base() + u"/new/xml"_qs);
    retype(w->field(u"search"_qs, u"xmlproxy_key"_qs), u"new-key"_qs);
    retype(w->field(u"network"_qs, u"timeout_s"_qs), u"1a5 "_qs); // whole seconds only
    QCOMPARE(w->field(u"network"_qs, u"timeout_s"_qs)->text(), u"15"_qs);
    // Neither this key nor its section is in the file yet.
    retype(w->field(u"headings"_qs, u"parser_script_path"_qs), u"/var/www/parser.php"_qs);
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);

    QCOMPARE(Dialogs::shown(), QStringList());
    // Compared byte for byte: the comments, the blank line, the unknown key and section and the
    // order of lines stay. Changed values are replaced where they stand, the new section goes to
    // the end, and fields left empty, such as engine_base, add no line.
    QCOMPARE(readBytes(program(u"services.ini"_qs)), encodeText(u"; мои службы\r\n"
                                                                "[search]\r\n"
                                                                "; XMLProxy\r\n"
                                                                "xmlproxy_endpoint=%1/new/xml\r\n"
                                                                "xmlproxy_user=me@example.com\r\n"
                                                                "xmlproxy_key=new-key\r\n"
                                                                "region=213\r\n"
                                                                "\r\n"
                                                                "[network]\r\n"
                                                                "ca_file=%2/ca.pem\r\n"
                                                                "timeout_s=15\r\n"
                                                                "[extra]\r\n"
                                                                "note=keep me\r\n"
                                                                "[headings]\r\n"
                                                                "parser_script_path=/var/www/parser.php\r\n"_qs.arg(
                                                                    m_server->base(), QStringLiteral(TEST_DATA_DIR)),
                                                                TextEncoding::Ansi));
    QCOMPARE(permissionBits(program(u"services.ini"_qs)), 0600);
    QCOMPARE(w->findChild<QLabel *>(u"savedLabel"_qs)->text(), u"Сохранено"_qs);
    // focusWidget() gives the child that has the focus within this window, so the check does not
    // depend on the desktop making the window active.
    w->openAt(u"network"_qs, u"timeout_s"_qs);
    QCOMPARE(w->focusWidget(), w->field(u"network"_qs, u"timeout_s"_qs));
    QCOMPARE(w->field(u"search"_qs, u"xmlproxy_key"_qs)->text(), u"new-key"_qs); // as saved
    saveScreenshot(w, u"services-saved"_qs);

    // The next request takes the new address at once.
    m_server->answer("/new/xml", {"<yandexsearch/>"});
    // Read again after the save, with no restart in between.
    const ServiceSettings services = serviceSettings();
    httpGet(
        searchRequest(searchAddress({.query = u"окна"_qs, .viaXmlProxy = true, .userAddress = QString()}, services)),
        services.network());
    // The reply itself is of no interest: the request line the server noted shows which address,
    // user and key were used. The "@" of the user name arrives as %40.
    const QList<QByteArray> arrived = m_server->distinctLines();
    QCOMPARE(arrived.size(), 1);
    QVERIFY2(arrived.first().startsWith("GET /new/xml?query=%D0%BE%D0%BA%D0%BD%D0%B0&")
                 && arrived.first().endsWith("&user=me%40example.com&key=new-key HTTP/1.1"),
             arrived.first().constData());

    // A later save keeps the file to its owner.
    retype(w->field(u"network"_qs, u"timeout_s"_qs), u"30"_qs);
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    QCOMPARE(permissionBits(program(u"services.ini"_qs)), 0600);
    // The file holds seconds, the settings give milliseconds: 30 becomes 30000.
    QCOMPARE(serviceSettings().network().timeoutMs, 30000);
}

// A save has to write only the fields the user changed, into the file as it is at that moment. The
// key's field was filled before the other edit, so writing every field back would bring old-key
// into the file again.
void ServicesTest::saveKeepsEditsMadeElsewhere()
{
    writeBytes(program(u"services.ini"_qs), "[search]\r\nxmlproxy_user=me\r\nxmlproxy_key=old-key\r\n"
                                            "[network]\r\ntimeout_s=60\r\n");
    ServicesWindow *w = openServices();
    QVERIFY(w);
    // While the window is open, the key is changed in an editor; the user changes only the time-out.
    writeBytes(program(u"services.ini"_qs), "[search]\r\nxmlproxy_user=me\r\nxmlproxy_key=edited-key\r\n"
                                            "[network]\r\ntimeout_s=60\r\n");
    retype(w->field(u"network"_qs, u"timeout_s"_qs), u"90"_qs);
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(readBytes(program(u"services.ini"_qs)),
             QByteArray("[search]\r\nxmlproxy_user=me\r\nxmlproxy_key=edited-key\r\n"
                        "[network]\r\ntimeout_s=90\r\n"));
    // The window now shows the file as it is.
    QCOMPARE(w->field(u"search"_qs, u"xmlproxy_key"_qs)->text(), u"edited-key"_qs);
}

// A key is masked until its button is clicked, and the same button masks it again.
void ServicesTest::showRevealsAKey()
{
    writeBytes(program(u"services.ini"_qs), "[keywords]\r\nbukvarix_key=abc\r\n");
    ServicesWindow *w = openServices();
    QLineEdit *key = w->field(u"keywords"_qs, u"bukvarix_key"_qs);
    QPushButton *show = buttonOf(w, u"keywords/bukvarix_key"_qs);
    QVERIFY(show);
    QCOMPARE(show->text(), u"Показать"_qs);
    QCOMPARE(key->echoMode(), QLineEdit::Password);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(key->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(key->echoMode(), QLineEdit::Password);
}

void ServicesTest::caFileChosenInTheFileDialog()
{
    ServicesWindow *w = openServices();
    QPushButton *choose = buttonOf(w, u"network/ca_file"_qs);
    QVERIFY(choose);
    // No file name stands for a dialog that was cancelled: the field must stay as it was.
    Dialogs::setNextFileName(std::nullopt);
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(w->field(u"network"_qs, u"ca_file"_qs)->text(), QString());
    Dialogs::setNextFileName(u"/etc/ssl/company.pem"_qs);
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(w->field(u"network"_qs, u"ca_file"_qs)->text(), u"/etc/ssl/company.pem"_qs);
    // What is recorded of a file dialog: its kind, its filters and the folder it starts in. Both
    // times that is the program's folder, as the field was still empty at the second click.
    const QString dialog = u"open: сертификаты PEM|*.pem *.crt|все файлы|* | "_qs;
    QCOMPARE(Dialogs::shown(), (QStringList{dialog + program(QString()), dialog + program(QString())}));
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    QCOMPARE(serviceSettings().network().caFile, u"/etc/ssl/company.pem"_qs);
}

// An empty "arrived" means that no request may reach the server: the connection fails on the
// certificate, goes to a port where nobody listens, or is not tried because the text is no
// address.
void ServicesTest::checkTriesTheAddressAlone_data()
{
    QTest::addColumn<QString>("address"); // "%1": the local server
    QTest::addColumn<bool>("trusted");    // the tests' authority in ca_file
    QTest::addColumn<QString>("result");  // the start of the report
    QTest::addColumn<QByteArray>("arrived");
    QTest::newRow("an address that answers")
        << u"%1/ok"_qs << true << u"Адрес отвечает: HTTP/1.1 200 OK (проверен только адрес, не ключ)"_qs
        << QByteArray("GET /ok HTTP/1.1");
    QTest::newRow("an error status") << u"%1/down"_qs << true << u"127.0.0.1: HTTP/1.1 503 Service Unavailable"_qs
                                     << QByteArray("GET /down HTTP/1.1");
    QTest::newRow("a certificate nobody vouches for")
        << u"%1/ok"_qs << false << u"Ошибка соединения с 127.0.0.1: "_qs << QByteArray();
    QTest::newRow("nobody listens") << u"https://127.0.0.1:1/"_qs << true << u"Ошибка соединения с 127.0.0.1: "_qs
                                    << QByteArray();
    QTest::newRow("not an address") << u"адрес сайта"_qs << true
                                    << u"Неверный адрес: нужен адрес вида https://example.com"_qs << QByteArray();
}

void ServicesTest::checkTriesTheAddressAlone()
{
    QFETCH(QString, address);
    QFETCH(bool, trusted);
    QFETCH(QString, result);
    QFETCH(QByteArray, arrived);
    // A user name and a key are set only so that the test can see that a check sends neither and
    // reports no key.
    m_server->writeServices(program(QString()),
                            "[search]\r\nxmlproxy_user=me@example.com\r\nxmlproxy_key=secret-key\r\n");
    m_server->answer("/ok", {"<html></html>", "text/html"});
    m_server->answer("/down", {"", "text/html", 503, "Service Unavailable"});
    ServicesWindow *w = openServices();
    // Cleared in the window and not saved, so this row also shows that the check takes the
    // authorities from the field as it stands.
    if (!trusted)
        retype(w->field(u"network"_qs, u"ca_file"_qs), QString());
    // arg() is called only where there is a "%1" to replace; without one, Qt prints a warning.
    retype(w->field(u"search"_qs, u"engine_base"_qs),
           address.contains(u"%1"_qs) ? address.arg(m_server->base()) : address);
    QTest::mouseClick(w->checkButton(u"search"_qs, u"engine_base"_qs), Qt::LeftButton);
    // The button is disabled while a check runs, so its being enabled again marks the end. The
    // macro keeps the event loop going meanwhile, which the check needs to get on.
    QTRY_VERIFY_WITH_TIMEOUT(w->checkButton(u"search"_qs, u"engine_base"_qs)->isEnabled(),
                             60000); // the check has ended

    const QString report = w->checkResult(u"search"_qs, u"engine_base"_qs)->text();
    saveScreenshot(w, u"services-check-"_qs + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QVERIFY2(report.startsWith(result), qPrintable(report));
    QVERIFY(!report.contains(u"secret-key"_qs));
    // The whole list is compared, so a second, different request to the server would fail the row.
    QCOMPARE(m_server->distinctLines(), arrived.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{arrived});
    // The request line is already fixed by the comparison above; this looks for the key and the
    // user name in the headers.
    for (const HttpsServer::Request &request : m_server->requests) {
        for (const auto &[name, value] : request.headers)
            QVERIFY2(!value.contains("secret-key") && !value.contains("me@example.com"), name.constData());
    }
    QVERIFY(w->checkButton(u"search"_qs, u"engine_base"_qs)->isEnabled());
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(readBytes(program(u"services.ini"_qs)).contains("engine_base"), false); // a check saves nothing
}

// Two saves that fail for different reasons, the first on the disk and the second on a character.
// After both, the typed values must still be in the window and nothing may be half written.
void ServicesTest::failedWriteKeepsWhatWasTyped()
{
    writeBytes(program(u"services.ini"_qs), "[update]\r\nserver=https://old.example\r\n");
    ServicesWindow *w = openServices();
    retype(w->field(u"update"_qs, u"server"_qs), u"https://new.example"_qs);
    // The file is gone and a folder has its name: it cannot be replaced.
    QFile::remove(program(u"services.ini"_qs));
    // Verified, because without the folder the save would succeed and the rest would test nothing.
    QVERIFY(QDir(program(QString())).mkdir(u"services.ini"_qs));
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);

    const QStringList shown = Dialogs::shown();
    // One box tells of the failure, the window stays open and "Сохранено" does not appear.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(u"error: Cannot create file \"%1\""_qs.arg(program(u"services.ini"_qs))),
             qPrintable(shown.first()));
    QVERIFY(w->isVisible());
    QCOMPARE(w->field(u"update"_qs, u"server"_qs)->text(), u"https://new.example"_qs);
    QCOMPARE(w->findChild<QLabel *>(u"savedLabel"_qs)->text(), QString());
    // A value the file's encoding cannot hold is refused, not garbled.
    QDir(program(QString())).rmdir(u"services.ini"_qs);
    writeBytes(program(u"services.ini"_qs), "[update]\r\nserver=https://old.example\r\n");
    Dialogs::clearShown();
    // The character 李 has no place in Windows-1251.
    retype(w->field(u"network"_qs, u"ca_file"_qs), u"/home/李/ca.pem"_qs);
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    QCOMPARE(Dialogs::shown(),
             QStringList{u"error: Значение «Сертификаты центров» нельзя записать в services.ini: в нём "
                         "есть знаки вне кодировки Windows-1251."_qs});
    // The new server address was still waiting in the window during this save, and it is not
    // written either: one value that cannot be stored holds back the whole save.
    QCOMPARE(readBytes(program(u"services.ini"_qs)), QByteArray("[update]\r\nserver=https://old.example\r\n"));
    // Opened again, the window still holds what was typed.
    w->close();
    // Opening must not refill the fields from the file while they hold unsaved edits.
    openServices();
    QCOMPARE(w->field(u"update"_qs, u"server"_qs)->text(), u"https://new.example"_qs);
}

// Each command meets the setting it misses first: engine_base for "Открыть запрос",
// xmlproxy_endpoint for "Скачать". The box names it and offers to open the window; "key" is the
// field to land on, empty where the offer is declined.
void ServicesTest::errorBoxOpensServicesOnTheMissingKey_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("open"); // the box's answer
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key");
    const QString notSet = u"Не задана настройка службы: [search] %1 в файле services.ini"_qs;
    QTest::newRow("Открыть запрос, OK") << u"Открыть запрос"_qs << false
                                        << u"error: "_qs + notSet.arg(u"engine_base"_qs) + u". [Открыть «Службы»]"_qs
                                        << QString();
    QTest::newRow("Открыть запрос, Открыть «Службы»")
        << u"Открыть запрос"_qs << true << u"error: "_qs + notSet.arg(u"engine_base"_qs) + u". [Открыть «Службы»]"_qs
        << u"engine_base"_qs;
    QTest::newRow("Скачать, Открыть «Службы»")
        << u"Скачать"_qs << true
        << u"message: Ошибка: "_qs + notSet.arg(u"xmlproxy_endpoint"_qs) + u" [Открыть «Службы»]"_qs
        << u"xmlproxy_endpoint"_qs;
}

void ServicesTest::errorBoxOpensServicesOnTheMissingKey()
{
    QFETCH(QString, command);
    QFETCH(bool, open);
    QFETCH(QString, shown);
    QFETCH(QString, key);
    // Has a [search] section but neither address, so both commands fail, and the user name is
    // there to show that the window was filled from the file.
    writeBytes(program(u"services.ini"_qs), "[search]\r\nxmlproxy_user=me@example.com\r\n");
    // Set ahead of the click, because the box is raised and answered while the click is handled.
    Dialogs::setNextServicesAnswer(open);
    headingsUi().Edit1->setText(u"окна"_qs);
    QTest::mouseClick(command == u"Скачать" ? headingsUi().Button1 : headingsUi().Button6, Qt::LeftButton);

    // Checked right after the click with no waiting, so "Скачать" too has to notice the missing
    // setting before it starts any work in the background.
    QCOMPARE(Dialogs::shown(), QStringList{shown});
    ServicesWindow *w = servicesWindow();
    QCOMPARE(w->isVisible(), open);
    if (open) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        saveScreenshot(w, u"services-at-"_qs + key);
        // The window opens with the missing key's field ready for typing.
        QCOMPARE(w->focusWidget(), w->field(u"search"_qs, key));
        QCOMPARE(w->field(u"search"_qs, u"xmlproxy_user"_qs)->text(), u"me@example.com"_qs);
    }
}

// Ties the shipped services.ini to the window: each key in it needs a Russian comment on the line
// right above and a field in the window.
void ServicesTest::shippedFileHasACommentForEveryKey()
{
    const QStringList lines = readTextFile(QStringLiteral(TEST_DATA_DIR "/../../dist/services.ini")).lines;
    QStringList keys;
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(u'[')) {
            // For "[search]" the bracket is at index 7, so mid(1, 6) gives "search".
            section = line.mid(1, line.indexOf(u']') - 1);
        } else if (line.contains(u'=') && !line.startsWith(u';')) {
            // The key ends at the first "=", so a value may contain more of them.
            const QString key = line.left(line.indexOf(u'='));
            keys << key;
            QVERIFY2(i > 0 && lines[i - 1].startsWith(u"; "_qs), qPrintable(key));
            // "ё" is listed apart because it lies outside the range а-я.
            QVERIFY2(lines[i - 1].contains(QRegularExpression(u"[а-яё]"_qs)), qPrintable(lines[i - 1])); // in Russian
            // The window is asked without being opened: it exists once the forms are created.
            QVERIFY2(servicesWindow()->field(section, key), qPrintable(section + u'/' + key));
        }
    }
    // Guards the loop itself, which would pass on a file with no keys at all. A key added to or
    // dropped from the shipped file needs this number changed too.
    QCOMPARE(keys.size(), 22);
}

// Widgets need a full GUI application, which this macro sets up.
QTEST_MAIN(ServicesTest)
#include "tst_services.moc"
