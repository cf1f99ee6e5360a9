/*
 * Shows the user's guide, a Markdown file, in a text browser with a search row above it. Nothing
 * is read until the window is first shown; load then finds the file, narrows wide pictures and
 * gives each heading an anchor, which the links inside the guide scroll to. When no guide is
 * found, a message takes its place and the next showing tries again.
 */
#include "helpwindow.h"

#include "seams/desktop.h"
#include "settings/folders.h"
#include "windows/windowlook.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    setWindowFont(this, 13);
    resize(900, 760);

    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("guideBrowser"));
    m_browser->setOpenLinks(false); // a link inside goes to its heading, one outside to the browser
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // A link within the guide is a bare "#name", with neither scheme nor path. Links to other
        // files or with other schemes fit neither branch and do nothing.
        if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
            m_browser->scrollToAnchor(url.fragment());
        else if (url.scheme() == u"http" || url.scheme() == u"https")
            Desktop::instance().openUrl(url.toString());
    });

    m_find = new QLineEdit;
    m_find->setObjectName(QStringLiteral("findEdit"));
    m_find->setPlaceholderText(QStringLiteral("Найти в руководстве (Ctrl+F, Enter — дальше)"));
    auto *next = new QPushButton(QStringLiteral("Найти далее"));
    next->setObjectName(QStringLiteral("findNextButton"));
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("Найти:")));
    findRow->addWidget(m_find, 1);
    findRow->addWidget(next);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(m_browser, 1);

    connect(m_find, &QLineEdit::returnPressed, this, &HelpWindow::findNext);
    connect(next, &QPushButton::clicked, this, &HelpWindow::findNext);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    auto *again = new QShortcut(QKeySequence::FindNext, this);
    connect(again, &QShortcut::activated, this, &HelpWindow::findNext);
}

QString HelpWindow::guidePath()
{
    // The first regular file wins, so a guide beside the program goes before the one two folders
    // up under share. The empty string returned below means neither exists, and load tests for it.
    for (const QString &candidate : {folders().binaryFile(QStringLiteral("guide/guide.md")),
                                     folders().binaryFile(QStringLiteral("../../share/doc/lorvane/guide/guide.md"))}) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return QString();
}

// Links in the guide must be written by this rule: "Шаг 2. Поиск-тест" gives "шаг-2-поиск-тест",
// the full stop being dropped. Neighbouring hyphens are not merged, so "A - b" gives "a---b", and
// two equal headings get the same anchor.
QString HelpWindow::headingAnchor(const QString &heading)
{
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber())
            anchor += c;
        else if (c == u' ' || c == u'-')
            anchor += u'-';
    }
    return anchor;
}

void HelpWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come when a minimised window is restored; the flag keeps those from loading
    // the guide again and losing the reader's place.
    if (!m_loaded)
        load();
}

void HelpWindow::load()
{
    const QString path = guidePath();
    if (path.isEmpty()) {
        m_browser->setPlainText(
            QStringLiteral("Руководство не найдено: ни %1, ни %2.")
                .arg(QDir::toNativeSeparators(folders().binaryFile(QStringLiteral("guide/guide.md"))),
                     QStringLiteral("/usr/share/doc/lorvane/guide/guide.md")));
        return;
    }
    // The pictures are found beside the guide.
    m_browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    QTextDocument *document = m_browser->document();
    fitPictures(document);
    // Each heading becomes an anchor the table of contents links to.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Level 0 marks a block that is not a heading.
        if (block.blockFormat().headingLevel() == 0)
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({headingAnchor(block.text())});
        // Merging adds only the anchor and leaves the heading's size and weight; setting the
        // format would wipe them.
        cursor.mergeCharFormat(anchor);
    }
    m_loaded = true;
}

void HelpWindow::fitPictures(QTextDocument *document)
{
    // A picture wider than the page is drawn smaller, so the page needs no sideways scrolling.
    constexpr int widest = 820;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            QTextImageFormat picture = format.toImageFormat();
            // A picture that cannot be loaded gives a null image of width 0 and is passed over by
            // the test below.
            const QImage image = document->resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
            if (image.width() <= widest)
                continue;
            picture.setWidth(widest);
            // The height shrinks in proportion: 1640 by 1000 becomes 820 by 500. The cast to
            // double keeps the division from cutting off the fraction.
            picture.setHeight(double(image.height()) * widest / image.width());
            QTextCursor cursor(document);
            // The format of existing text is changed through a cursor that selects it, here
            // exactly the picture's fragment.
            cursor.setPosition(fragment.fragment().position());
            cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(picture);
        }
    }
}

// A search starts at the browser's cursor and selects what it finds, so each further call goes on
// behind the last match.
void HelpWindow::findNext()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return;
    if (!m_browser->find(text)) {
        // From the top again.
        m_browser->moveCursor(QTextCursor::Start);
        // If the text occurs nowhere, this search fails too and the browser is left at the top
        // with nothing selected.
        m_browser->find(text);
    }
}
