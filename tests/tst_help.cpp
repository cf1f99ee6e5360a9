// "Справка": the user's guide in its window, its pictures and links.
#include "seams/dialogs.h"
#include "settings/folders.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/helpwindow.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// The directory macro is set by the build, so the guide is read from the source tree and not from
// an installed copy.
const QString source = QStringLiteral(LORVANE_SOURCE_DIR "/docs/guide");

// A guide that cannot be opened reads as empty text; the minimum counts in the tests below turn
// that into a failure.
QString guideText()
{
    QFile file(source + u"/guide.md"_qs);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPictureExists();
    void everyLinkLeadsToAHeading();
    void menuOpensTheGuide();
    void foundBesideTheProgramsAndInThePackage();
};

void HelpTest::everyPictureExists()
{
    // Matches ![caption](name) and captures the name, which is resolved against the guide's
    // folder.
    const QRegularExpression picture(u"!\\[[^\\]]*\\]\\(([^)]+)\\)"_qs);
    QStringList named;
    for (auto it = picture.globalMatch(guideText()); it.hasNext();)
        named << it.next().captured(1);
    // The minimum keeps the test from passing with nothing checked if the pattern or the guide
    // changes.
    QVERIFY(named.size() >= 8);
    for (const QString &name : named)
        QVERIFY2(QFile::exists(source + u'/' + name), qPrintable(name));
}

void HelpTest::everyLinkLeadsToAHeading()
{
    QSet<QString> anchors;
    for (const QString &line : guideText().split(u'\n')) {
        // Everything up to the first space is cut off, so "## Title" gives "Title" whatever the
        // heading level.
        if (line.startsWith(u'#'))
            anchors.insert(HelpWindow::headingAnchor(line.section(u' ', 1)));
    }
    // Only links within the guide, written ](#anchor), are matched; web addresses and pictures are
    // left out.
    const QRegularExpression link(u"\\]\\(#([^)]+)\\)"_qs);
    int links = 0;
    for (auto it = link.globalMatch(guideText()); it.hasNext(); ++links) {
        const QString anchor = it.next().captured(1);
        QVERIFY2(anchors.contains(anchor), qPrintable(anchor));
    }
    QVERIFY(links >= 10);
    // The expected result shows the rule: lower case, spaces become hyphens and the dot vanishes,
    // so "tz.txt" turns into "tztxt".
    QCOMPARE(HelpWindow::headingAnchor(u"Шаблон tz.txt и его метки"_qs), u"шаблон-tztxt-и-его-метки"_qs);
}

void HelpTest::menuOpensTheGuide()
{
    TempFolders dirs;
    QFile::link(source, dirs.program(u"guide"_qs));
    Dialogs::setScripted(true);
    createForms();
    // A failed check returns from the function at once, so a guard destroys the forms on each way
    // out. Declared after dirs, it runs before the folders are removed.
    const auto destroy = qScopeGuard(&destroyForms);
    QAction *help = mainUi().N1->actions().at(3);
    QCOMPARE(help->text(), u"Справка"_qs);
    help->trigger();
    auto *window = static_cast<HelpWindow *>(forms().help);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"Справка"_qs);
    QTextBrowser *browser = window->browser();
    QCOMPARE(browser->document()->firstBlock().text(), u"Lorvane: руководство"_qs);
    QCOMPARE(browser->document()->firstBlock().blockFormat().headingLevel(), 1);
    QVERIFY(browser->toPlainText().contains(u"Если что-то не так"_qs));

    // A link of the table of contents goes to its heading.
    browser->resize(800, 600);
    // Starting from the top, with a window too small for the whole guide, any value above 0 proves
    // that the link scrolled.
    browser->verticalScrollBar()->setValue(0);
    // The signal is emitted directly, which avoids having to find the link's position on screen.
    Q_EMIT browser->anchorClicked(QUrl(u"#если-что-то-не-так"_qs));
    QVERIFY(browser->verticalScrollBar()->value() > 0);

    // Ctrl+F, then Enter, finds the text.
    QApplication::setActiveWindow(window);
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier);
    QLineEdit *find = control<QLineEdit>(window, "findEdit");
    QCOMPARE(QApplication::focusWidget(), find);
    find->setText(u"serp.sqlite"_qs);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(browser->textCursor().selectedText(), u"serp.sqlite"_qs);
    QCOMPARE(clippedCaptions(window), QStringList());
}

void HelpTest::foundBesideTheProgramsAndInThePackage()
{
    QTemporaryDir root;
    // An installed copy: the programs in lib/lorvane, the guide in share/doc/lorvane/guide.
    QDir(root.path()).mkpath(u"usr/lib/lorvane"_qs);
    QDir(root.path()).mkpath(u"usr/share/doc/lorvane/guide"_qs);
    writeBytes(root.filePath(u"usr/share/doc/lorvane/guide/guide.md"_qs), "# Руководство\n");
    // The third value is the programs' folder, from which both locations of the guide are derived.
    folders() = {root.path(), root.path(), root.filePath(u"usr/lib/lorvane"_qs), true};
    QCOMPARE(HelpWindow::guidePath(), root.filePath(u"usr/share/doc/lorvane/guide/guide.md"_qs));
    // A portable folder keeps it beside the programs.
    QDir(root.path()).mkpath(u"usr/lib/lorvane/guide"_qs);
    writeBytes(root.filePath(u"usr/lib/lorvane/guide/guide.md"_qs), "# Руководство\n");
    // The packaged guide still exists here, so this also proves that the one beside the programs
    // wins.
    QCOMPARE(HelpWindow::guidePath(), root.filePath(u"usr/lib/lorvane/guide/guide.md"_qs));
}

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
