/*
 * Prepares everything a harvest needs: program and work folders, a local HTTPS server with canned
 * search and heading answers, and the windows on top. The constructor puts the files, services.ini
 * and answers in place before createForms runs, and sets the controls last, because they exist
 * only after it. searchAnswer lets a test swap the canned search result for pages of its own on
 * the same server.
 */
#include "downloadfixture.h"

#include "seams/dialogs.h"
#include "testwindows.h"
#include "windows/createforms.h"

#include <QFile>

namespace {

QByteArray fixture(const char *name)
{
    return readBytes(QStringLiteral(TEST_DATA_DIR "/") + QString::fromLatin1(name));
}

const QByteArray bom("\xEF\xBB\xBF");

} // namespace

DownloadFixture::DownloadFixture() : desktop(std::make_unique<RecordingDesktop>())
{
    QFile::link(QStringLiteral(TEST_DATA_DIR "/standin_analyser.sh"), dirs.program(QStringLiteral("mystem.exe")));
    QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), dirs.program(QStringLiteral("morphology")));
    // The server's port is known only once it listens, so the ini text is put together here from
    // server.base() instead of being a fixed file.
    server.writeServices(dirs.program(), "[search]\r\nxmlproxy_endpoint=" + server.base().toUtf8()
                                             + "/search/xml\r\nxmlproxy_user=me@example.com\r\n"
                                               "xmlproxy_key=0123456789abcdef0123456789abcdef\r\n"
                                               "engine_base=https://yandex.example\r\n"
                                               "[headings]\r\nparser_base="
                                             + server.base().toUtf8()
                                             + "\r\nparser_script_path=/var/www/parser/parser.php\r\n");
    server.answer("/search/xml", {fixture("yandex_answer.xml")});
    server.answer("/parser/parser.php", {fixture("parser_answer.xml")});
    writeBytes(dirs.work(QStringLiteral("stop.txt")), bom + QStringLiteral("дешево\r\nкаталог\r\n").toUtf8());
    writeBytes(dirs.work(QStringLiteral("stop-url.txt")), bom + "forum.example\r\nspam.\r\n");
    writeBytes(dirs.work(QStringLiteral("deletestop.txt")), bom + QStringLiteral("Отзывы\r\nкупить\r\n\r\n").toUtf8());
    Dialogs::setScripted(true);
    createForms();
    headingsUi().Edit1->setText(QStringLiteral("пластиковые окна"));
    // The answers' addresses are made up: the competitor analysis would try to read them.
    settingsUi().CheckBox3->setChecked(false);
}

DownloadFixture::~DownloadFixture()
{
    // Members are destroyed after this body, so the windows go while the folders, the server and
    // the desktop recorder still exist.
    destroyForms();
}

// A search answer whose results are the given paths on the local server.
QByteArray searchAnswer(const QString &base, const QStringList &paths)
{
    // Paths go in as they are, one group each, so they must already be valid XML text.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>";
    for (const QString &path : paths)
        xml += "<group><doc><url>" + (base + path).toUtf8() + "</url></doc></group>";
    return xml + "</grouping></results></response></yandexsearch>";
}
