// The headings window, TForm2 ("Парсинг h2-h3"): the query, the headings,
// the plan, sources and requirements, and the brief.
#include "headingswindow.h"
#include "ui_headingswindow.h"

#include "article/article.h"
#include "brief/brief.h"
#include "brief/briefdata.h"
#include "brief/composebrief.h"
#include "error.h"
#include "query/analysis.h"
#include "query/terms.h"
#include "query/themes.h"
#include "seams/command.h"
#include "seams/desktop.h"
#include "seams/dialogs.h"
#include "seams/longcommand.h"
#include "settings/folders.h"
#include "settings/services.h"
#include "text/textfile.h"
#include "windows/articlebinding.h"
#include "windows/faces.h"
#include "windows/forms.h"
#include "windows/memolines.h"
#include "windows/windowlook.h"

#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>

// The texts live in the article and the bindings tie controls to them, which is why many handlers
// below change m_article and leave the control alone. Article and settings are kept by reference,
// so both must outlive the window.
TForm2::TForm2(QWidget *owner, Article &article, const SettingsWindowFace &settings)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TForm2>()), m_article(article), m_settings(settings)
{
    ui->setupUi(this);
    bindArticleText(ui->Edit1, article, ArticleText::Query);
    bindArticleText(ui->Memo1, article, ArticleText::Headings);
    bindArticleText(ui->Memo2, article, ArticleText::Plan);
    bindArticleText(ui->Memo3, article, ArticleText::Requirements);
    bindArticleText(ui->ListBox2, article, ArticleText::Sources);
    bindArticleText(ui->ComboBox2, article, ArticleText::TextSize);
    setWindowFont(this, 14);
    setPixelFont(ui->Memo1, 15);
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui->Memo2, ui->Label3, ui->Label1, ui->ListBox2, ui->Label2, ui->Label4})
        setPixelFont(w, 16);
    for (QPlainTextEdit *memo : std::initializer_list<QPlainTextEdit *>{ui->Memo1, ui->Memo2, ui->Memo3})
        memo->setTabChangesFocus(true); // Tab goes on in the tab order
    ui->ListBox2->setStyleSheet(QStringLiteral("QListView::item { height: 19px; }"));
    ui->Memo1->setCaption(QStringLiteral("Заголовки h2-h3 из выдачи"));
    ui->Memo2->setCaption(QStringLiteral("План статьи"));
    m_statusPanel = new QLabel(ui->StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel0"));
    m_statusPanel->setMinimumWidth(50);
    ui->StatusBar1->addWidget(m_statusPanel, 1);
    ui->StatusBar1->addPermanentWidget(new WorkIndicator);
    // What a download rewrites, or reads as it stands, waits until it ends.
    disableWhileLongWork({ui->Button1, ui->Button4, ui->Button5});
    move(110, 185);
    fitCaptions(this);

    connectCommand(ui->button2, &QPushButton::clicked, this, &TForm2::button2Click);
    connectCommand(ui->Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connectCommand(ui->RandButton, &QPushButton::clicked, this, &TForm2::RandButtonClick);
    connectCommand(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connectCommand(ui->Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
    connectCommand(ui->Button5, &QPushButton::clicked, this, &TForm2::Button5Click);
    connectCommand(ui->Button6, &QPushButton::clicked, this, &TForm2::Button6Click);
    connectCommand(ui->Button7, &QPushButton::clicked, this, &TForm2::Button7Click);
    connectCommand(ui->add_url, &QPushButton::clicked, this, &TForm2::add_urlClick);
    connectCommand(ui->Button8, &QPushButton::clicked, this, &TForm2::Button8Click);
    connectCommand(ui->Button9, &QPushButton::clicked, this, &TForm2::Button9Click);
    connectCommand(ui->Button10, &QPushButton::clicked, this, &TForm2::Button10Click);
    connectEventCommand(ui->ListBox2, QEvent::KeyPress,
                        [this](QEvent *event) { return listbox2KeyDown(static_cast<QKeyEvent *>(event)->key()); });
    // An item view receives its mouse events through its viewport, so the double click is caught
    // there and not on the list itself.
    connectEventCommand(ui->ListBox2->viewport(), QEvent::MouseButtonDblClick, [this](QEvent *) {
        TuClick();
        return true;
    });

    runCommand([this] { FormCreate(); });
}

// Defined here because the header merely declares Ui::TForm2, and unique_ptr needs the complete
// type to delete it.
TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    m_article.HlWords = TextList::sortedUnique();
}

void TForm2::Button8Click()
{
    // The registry is read at the click: createForms() builds this window before the competitor
    // one, so a pointer taken in the constructor would still be null. The themes and text check
    // buttons depend on the same.
    showWindow(forms().competitors);
}

void TForm2::Button10Click()
{
    showWindow(forms().themes);
}

void TForm2::Button9Click()
{
    showWindow(forms().textCheck);
}

void TForm2::setStatusText(const QString &text)
{
    m_statusPanel->setText(text);
}

// Works on the control and not on the article's text, because the place of insertion is the plan's
// cursor. A selection in the plan is replaced, and the line break goes in even when the text is
// empty.
void TForm2::button2Click()
{
    const QString text = throughClipboard(memoSelectedText(ui->Memo1)) + u'\n';
    ui->Memo2->textCursor().insertText(text);
}

// Removes the plan line where the selection starts, however many lines are selected. In "a", "b",
// "c" with the cursor in "b", positions 2 to 4 go, which is "b" and its line break, leaving "a",
// "c". The last line has no break of its own to take, so removing "c" leaves an empty line at the
// end.
void TForm2::Button3Click()
{
    QTextCursor cursor = ui->Memo2->textCursor();
    const QTextBlock line = ui->Memo2->document()->findBlock(cursor.selectionStart());
    cursor.setPosition(line.position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (line.next().isValid())
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor); // its line break
    cursor.removeSelectedText();
}

// Adds the selected headings to the end of the plan in random order. With x and y drawn, a plan
// "A" becomes "A\nx\ny\n", while "A\n" becomes "A\nx\ny\n\n".
void TForm2::RandButtonClick()
{
    QStringList lines = splitLines(throughClipboard(memoSelectedText(ui->Memo1)));
    // The cast keeps the low 32 bits of the clock, the part that changes every millisecond, so
    // repeated clicks get different seeds.
    shuffleLines(lines, quint32(QDateTime::currentMSecsSinceEpoch()));
    QString plan = m_article.text(ArticleText::Plan);
    // The block goes on a line of its own; after an empty plan or a final
    // line break an empty line follows it.
    const bool emptyLineAfter = plan.isEmpty() || plan.endsWith(u'\n');
    if (!emptyLineAfter)
        plan += u'\n';
    for (const QString &line : lines)
        plan += line + u'\n';
    if (emptyLineAfter)
        plan += u'\n';
    m_article.setText(ArticleText::Plan, plan);
}

void TForm2::Button5Click()
{
    m_article.clear();
}

void TForm2::Button6Click()
{
    Desktop::instance().openUrl(serviceSettings().require(QStringLiteral("search"), QStringLiteral("engine_base"))
                                + QStringLiteral("/search/?lr=225&text=") + m_article.text(ArticleText::Query));
}

void TForm2::Button7Click()
{
    WriteLog(memoSelectedText(ui->Memo1));
}

// The file is read whole, extended in memory and written anew instead of being appended to,
// because the encoding for the new phrase is known once the old bytes are decoded. An empty text
// leaves the file untouched.
void TForm2::WriteLog(const QString &text)
{
    if (text.isEmpty())
        return;
    const QString path = folders().workFile(QStringLiteral("deletestop.txt"));
    const QByteArray bytes = readFileBytes(path);
    // Written back in the encoding it was read in, so no phrase is lost; a
    // UTF-8 file without a mark is taken as UTF-8 and gets one.
    TextEncoding encoding = TextEncoding::Ansi;
    BadBytes bad;
    const QString content = decodeUserText(bytes, &encoding, &bad);
    writeFileBytes(path, encodeText(appendPhrase(content, text), encoding));
    if (bad.count > 0)
        Dialogs::showMessage(badBytesNote(path, bad));
}

void TForm2::add_urlClick()
{
    const std::optional<QString> url =
        Dialogs::inputText(QStringLiteral("Добавление url источника"), QStringLiteral("Пожалуйста, укажите свой url"));
    // No answer, or one shorter than two characters, leaves the sources as they were, without a
    // message.
    if (url && url->size() >= 2)
        m_article.appendLines(ArticleText::Sources, {*url});
}

bool TForm2::listbox2KeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return false; // other keys keep their ordinary meaning
    const QList<QListWidgetItem *> selected = ui->ListBox2->selectedItems();
    if (!selected.isEmpty()) {
        QStringList sources = m_article.lines(ArticleText::Sources);
        // The row in the list serves as the index into the article's lines, so the list must keep
        // showing one row per source line in the same order.
        sources.removeAt(ui->ListBox2->row(selected.first()));
        m_article.setLines(ArticleText::Sources, sources);
    }
    // Delete counts as handled even with nothing selected.
    return true;
}

void TForm2::TuClick()
{
    const QList<QListWidgetItem *> selected = ui->ListBox2->selectedItems();
    if (!selected.isEmpty() && !selected.first()->text().isEmpty())
        Desktop::instance().openUrl(selected.first()->text());
}

// Returns a title that is not empty, so Button4Click() needs no check of its own. The dialog comes
// back until it gets one: after a cancel with a message first, after an empty entry at once.
QString TForm2::settleTitle()
{
    const QString title = m_article.titleWithoutAsking();
    if (!title.isEmpty())
        return title;
    for (;;) {
        const std::optional<QString> title =
            Dialogs::inputText(QStringLiteral("Название статьи"), QStringLiteral("Ввведите название статьи"));
        if (!title)
            Dialogs::showMessage(QStringLiteral("Вы не ввели данные"));
        else if (!title->isEmpty())
            return *title;
    }
}

void TForm2::Button4Click()
{
    const QString title = settleTitle();
    const TextFile templ = readTextFile(folders().workFile(QStringLiteral("tz.txt")));
    // The scratch text holds the template until the composed brief replaces it below;
    // composeBrief() itself gets the template through templ.
    m_article.setLines(ArticleText::Scratch, templ.lines); // the brief is built in the scratch text
    // Without the dictionary the brief has no themes, as it has no terms; the status bar says why.
    QStringList notes;
    const HeadingThemes themes = briefThemes(m_article.siteHeadings(), themeWords(m_article), notes);
    const ComposedBrief brief = composeBrief(m_article.briefMaterial(title), m_article.analysis(), themes, templ);
    m_article.setLines(ArticleText::Scratch, brief.lines);
    writeComposedBrief(title, brief);
    // Notes do not stop the brief: it is already written here, and the status bar explains the
    // missing themes.
    if (!notes.isEmpty())
        setStatusText(QStringLiteral("ТЗ без тем: ") + notes.join(QStringLiteral("; ")));
    if (m_settings.openBriefFolder())
        Desktop::instance().openUrl(folders().programFile(QStringLiteral("tz")));
}
