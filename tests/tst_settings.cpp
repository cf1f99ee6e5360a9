/*
 * Drives the settings window through Qt Test and checks how its controls and Setting.ini follow
 * each other. Qt Test runs init() before and cleanup() after each data row, so no row sees the
 * files or forms of another. A test writes the ini files it needs first, then calls createForms(),
 * then loads with loadSettings() or lets the timer do it. Saving goes through a click on Button1,
 * and the result is read back as raw bytes, so key order and line ends count too.
 */
#include "seams/dialogs.h"
#include "settings/programsettings.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"

#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// A snapshot by value: clicks made after readControls() do not change it. CheckBox3 is not part of
// it; competitorAnalysisSetting() reads that box itself.
struct Controls {
    QString edit1, edit2;
    bool yandex, proxyRadio, wide, openFolder, free;
};

Controls readControls()
{
    const SettingsControls ui = settingsUi();
    // Filled by position, so this order must match the members of Controls. Five of them are bool,
    // and two swapped lines would still compile.
    return {ui.Edit1->text(),
            ui.Edit2->text(),
            ui.yandexXML->isChecked(),
            ui.XMLproxyradio->isChecked(),
            ui.CheckBox1->isChecked(),
            ui.CheckBox2->isChecked(),
            ui.Checkxmlproxy->isChecked()};
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void controlsAtStart();
    void xmlProxyLineWithoutService();
    void competitorAnalysisSetting_data();
    void competitorAnalysisSetting();
    void load_data();
    void load();
    void loadRunsOnceFromTheTimer();
    void saveWritesKeysInOrderAndKeepsOtherLines();
    void saveWritesNothing_data();
    void saveWritesNothing();
    void refusedWriteKeepsWindowOpen();

private:
    // Holds the folders of the current row only: init() fills it, cleanup() empties it.
    std::unique_ptr<TempFolders> m_dirs;
};

void SettingsTest::init()
{
    m_dirs = std::make_unique<TempFolders>();
    Dialogs::setScripted(true);
}

void SettingsTest::cleanup()
{
    // The forms go first, so that none of them outlives the folders it was created with.
    destroyForms();
    m_dirs.reset();
}

void SettingsTest::xmlProxyLineWithoutService()
{
    createForms();
    QCOMPARE(
        settingsUi().Label2->text(),
        u"Служба XMLProxy не задана: её адрес ставится в services.ini, раздел [search], ключ xmlproxy_endpoint"_qs);
}

void SettingsTest::competitorAnalysisSetting_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no Setting.ini
    QTest::addColumn<bool>("checked");
    // QByteArray() is null, which the test tells apart from a file with no bytes by isNull().
    QTest::newRow("no Setting.ini: checked from the start") << QByteArray() << true;
    QTest::newRow("true") << QByteArray("[Url]\r\nkonkurenty=true\r\n") << true;
    QTest::newRow("false") << QByteArray("[Url]\r\nkonkurenty=false\r\n") << false;
    QTest::newRow("True with a capital is off") << QByteArray("[Url]\r\nkonkurenty=True\r\n") << false;
    // The default "on" covers only a missing key. With the key there, just the exact text "true"
    // switches the box on, so "True" and an empty value both give off.
    QTest::newRow("absent from an older copy's file is on") << QByteArray("[Url]\r\ngalka=true\r\n") << true;
    QTest::newRow("present and empty is off") << QByteArray("[Url]\r\nkonkurenty=\r\n") << false;
}

void SettingsTest::competitorAnalysisSetting()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, checked);
    if (!file.isNull())
        writeBytes(m_dirs->program(u"Setting.ini"_qs), file);
    createForms();
    QCheckBox *box = settingsUi().CheckBox3;
    QCOMPARE(box->text(), u"Анализировать страницы конкурентов"_qs);
    // The box starts checked whatever the file says; only loadSettings() brings in the file's
    // value.
    QVERIFY(box->isChecked());
    forms().form5->loadSettings();
    QCOMPARE(box->isChecked(), checked);
    QCOMPARE(forms().form5->analyseCompetitors(), checked);
    if (file.isNull())
        return;
    // Saved under the same rules, in its line or after the other keys.
    box->setChecked(!checked);
    // These files have no xml key, so loading leaves Edit1 empty, and a save with an empty Edit1
    // writes nothing. The text is needed for the click to reach the file.
    settingsUi().Edit1->setText(u"https://own.example/"_qs);
    QTest::mouseClick(settingsUi().Button1, Qt::LeftButton);
    const QByteArray saved = readBytes(m_dirs->program(u"Setting.ini"_qs));
    // The line ends on both sides make this match a whole line. In the row "true" the box was just
    // cleared, so the file must now hold konkurenty=false, and the count below shows that the old
    // line was replaced, not joined by a second one.
    QVERIFY2(saved.contains(checked ? "\r\nkonkurenty=false\r\n" : "\r\nkonkurenty=true\r\n"), saved.constData());
    QCOMPARE(saved.count("konkurenty="), 1);
}

void SettingsTest::controlsAtStart()
{
    // Label2 is expected to take both its host name and the /queries address from this endpoint.
    // xmlProxyLineWithoutService() covers the text shown when no endpoint is set.
    writeBytes(m_dirs->program(u"services.ini"_qs),
               "[search]\r\nxmlproxy_endpoint=https://xmlproxy.example/search/xml\r\n");
    createForms();
    const SettingsControls ui = settingsUi();
    const Controls c = readControls();
    QCOMPARE(c.edit1, u"nety"_qs);
    QCOMPARE(c.edit2, u"nety"_qs);
    // Neither radio button is on before a load or a click, while the folder and free boxes start
    // on.
    QVERIFY(!c.yandex && !c.proxyRadio && !c.wide && c.openFolder && c.free);
    QCOMPARE(ui.Label1->text(), u"Скопируйте запрос для яндекса  ниже"_qs);
    QCOMPARE(ui.Label2->text(),
             u"Использовать xmlproxy.example . Скопируйте из https://xmlproxy.example/queries ваш url "
             u"для совершения запроса:"_qs);
    QCOMPARE(ui.CheckBox1->text(), u"Использовать широкую частотность"_qs);
    QCOMPARE(ui.CheckBox2->text(), u"Открыть папку после создания ТЗ"_qs);
    QCOMPARE(ui.Checkxmlproxy->text(), u"Использовать программу бесплатно"_qs);
    QCOMPARE(ui.Button1->text(), u"Сохранить"_qs);
    QCOMPARE(ui.Edit1->geometry(), QRect(30, 50, 771, 27));
    QCOMPARE(ui.Edit2->geometry(), QRect(30, 136, 771, 25));
    QCOMPARE(ui.yandexXML->geometry(), QRect(8, 56, 25, 17));
    QCOMPARE(ui.XMLproxyradio->geometry(), QRect(8, 140, 25, 17));
    QCOMPARE(ui.Checkxmlproxy->geometry(), QRect(9, 262, 311, 21));
    QCOMPARE(ui.Button1->geometry(), QRect(9, 308, 161, 51));
    // One group: selecting one radio button clears the other.
    ui.yandexXML->click();
    ui.XMLproxyradio->click();
    // This proves something only because yandexXML was clicked first: both buttons start clear.
    QVERIFY(!ui.yandexXML->isChecked());
}

void SettingsTest::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("edit1");
    QTest::addColumn<bool>("proxyRadio");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("openFolder");
    QTest::addColumn<bool>("free");
    QTest::newRow("all keys") << QByteArray("[Url]\r\nxml=https://y.example/?u=1\r\nxmlproxy=p\r\nproxyxml=true\r\n"
                                            "wordstat=true\r\npapka=false\r\ngalka=true\r\n")
                              << u"https://y.example/?u=1"_qs << true << true << false << true;
    // An absent xml key does not leave the starting "nety" in Edit1 but clears it.
    QTest::newRow("no xml key empties Edit1, absent proxyxml selects yandexXML")
        << QByteArray("[Url]\r\nversiya=1\r\npapka=true\r\ngalka=true\r\n") << QString() << false << false << true
        << true;
    QTest::newRow("True with a capital is off") << QByteArray("[Url]\r\ngalka=True\r\nproxyxml=TRUE\r\npapka=1\r\n")
                                                << QString() << false << false << false << false;
    // Keys count only under [Url]: galka=true in [Other] is ignored. Both boxes that start checked
    // must be cleared by the load.
    QTest::newRow("no Url section: everything off")
        << QByteArray("[Other]\r\nxml=a\r\ngalka=true\r\n") << QString() << false << false << false << false;
}

void SettingsTest::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, edit1);
    QFETCH(bool, proxyRadio);
    QFETCH(bool, wide);
    QFETCH(bool, openFolder);
    QFETCH(bool, free);
    writeBytes(m_dirs->program(u"Setting.ini"_qs), file);
    createForms();
    forms().form5->loadSettings();
    const Controls c = readControls();
    QCOMPARE(c.edit1, edit1);
    QCOMPARE(c.proxyRadio, proxyRadio);
    // After a load exactly one radio button is on, and proxyxml alone decides which.
    QCOMPARE(c.yandex, !proxyRadio);
    QCOMPARE(c.wide, wide);
    QCOMPARE(c.openFolder, openFolder);
    QCOMPARE(c.free, free);
}

void SettingsTest::loadRunsOnceFromTheTimer()
{
    writeBytes(m_dirs->program(u"Setting.ini"_qs), "[Url]\r\nxml=loaded\r\ngalka=false\r\n");
    createForms();
    // Until the first tick the controls keep their initial values.
    QCOMPARE(settingsUi().Edit1->text(), u"nety"_qs);
    QVERIFY(settingsUi().Checkxmlproxy->isChecked());
    // The macro keeps running the event loop while it waits, which gives the timer its chance to
    // fire.
    QTRY_COMPARE_WITH_TIMEOUT(settingsUi().Edit1->text(), u"loaded"_qs, 3000);
    QVERIFY(!settingsUi().Checkxmlproxy->isChecked());
    // With the timer gone, no later tick can load the file again over what the user has typed.
    QTRY_VERIFY(mainWindow()->findChild<QTimer *>(u"Timer1"_qs) == nullptr);
    QTRY_VERIFY(mainWindow()->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

void SettingsTest::saveWritesKeysInOrderAndKeepsOtherLines()
{
    writeBytes(m_dirs->program(u"Setting.ini"_qs),
               "; comment\r\n[Url]\r\nversiya=1.5\r\ngalka=true\r\n\r\n[Other]\r\nx=y\r\n");
    createForms();
    const SettingsControls ui = settingsUi();
    showWindow(settingsWindow());
    ui.Edit1->setText(u"https://yandex.example/search/xml?user=u&key=k"_qs);
    ui.Edit2->setText(u"прокси"_qs);
    ui.XMLproxyradio->click();
    ui.CheckBox1->setChecked(true);
    ui.CheckBox2->setChecked(false);
    ui.Checkxmlproxy->setChecked(false);
    auto *searchApi = settingsWindow()->findChild<QCheckBox *>(u"Checksearchapi"_qs);
    QVERIFY(searchApi && !searchApi->isChecked()); // off in a file without the key
    searchApi->setChecked(true);
    QTest::mouseClick(ui.Button1, Qt::LeftButton);
    QVERIFY(!settingsWindow()->isVisible());
    // galka is already in the file, so it changes in its own line; the missing keys follow at the
    // end of [Url], before the blank line that parts it from [Other]. The comment, versiya and
    // [Other] stay as they were. The word typed in Edit2 is stored in Windows-1251, one byte for
    // each of its six letters.
    QCOMPARE(readBytes(m_dirs->program(u"Setting.ini"_qs)),
             QByteArray("; comment\r\n[Url]\r\nversiya=1.5\r\ngalka=false\r\n"
                        "xml=https://yandex.example/search/xml?user=u&key=k\r\nxmlproxy=\xEF\xF0\xEE\xEA\xF1\xE8\r\n"
                        "proxyxml=true\r\nwordstat=true\r\npapka=false\r\nkonkurenty=true\r\nsearchapi=true\r\n\r\n"
                        "[Other]\r\nx=y\r\n"));
    QVERIFY(readProgramSettings()->searchapi);
    QVERIFY(Dialogs::shown().isEmpty());
}

void SettingsTest::saveWritesNothing_data()
{
    QTest::addColumn<bool>("filePresent");
    QTest::addColumn<QString>("edit1");
    QTest::newRow("empty Edit1") << true << QString();
    QTest::newRow("no Setting.ini") << false << u"https://y.example/"_qs;
}

void SettingsTest::saveWritesNothing()
{
    QFETCH(bool, filePresent);
    QFETCH(QString, edit1);
    const QByteArray before("[Url]\r\nxml=old\r\n");
    if (filePresent)
        writeBytes(m_dirs->program(u"Setting.ini"_qs), before);
    createForms();
    showWindow(settingsWindow());
    settingsUi().Edit1->setText(edit1);
    QTest::mouseClick(settingsUi().Button1, Qt::LeftButton);
    QVERIFY(!settingsWindow()->isVisible());
    // In the row without a file, "<missing>" is what readBytes() gives for an absent file, so the
    // save must not create one. The window closes in both rows, with no message.
    QCOMPARE(readBytes(m_dirs->program(u"Setting.ini"_qs)), filePresent ? before : QByteArray("<missing>"));
    QVERIFY(Dialogs::shown().isEmpty());
}

void SettingsTest::refusedWriteKeepsWindowOpen()
{
    const QString path = m_dirs->program(u"Setting.ini"_qs);
    writeBytes(path, "[Url]\r\nxml=old\r\n");
    // Makes the write fail. The test needs an account bound by file permissions, which root on
    // Unix is not.
    QFile::setPermissions(path, QFile::ReadOwner);
    createForms();
    showWindow(settingsWindow());
    settingsUi().Edit1->setText(u"new"_qs);
    QTest::mouseClick(settingsUi().Button1, Qt::LeftButton);
    QCOMPARE(Dialogs::shown(), QStringList{u"error: Unable to write to "_qs + path + u'.'});
    // Unlike a save that is skipped, a failed one leaves the window open, with the message naming
    // the path and the old file intact.
    QVERIFY(settingsWindow()->isVisible());
    QCOMPARE(readBytes(path), QByteArray("[Url]\r\nxml=old\r\n"));
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
