/*
 * Builds an article plan in Memo2 from headings selected in Memo1, keeps source addresses in
 * ListBox2 and writes the finished brief to a file in tz/. The widgets themselves hold the working
 * state, so the handlers pass data to one another through the memos and the list. The brief is put
 * together in the main window's Memo3: the tz.txt template is loaded there, then its markers are
 * replaced one after another with the contents of both windows. Selected headings can also be
 * added to deletestop.txt.
 */
#include "Unit2.h"

#include "Unit1.h"
#include "Unit3.h"
#include "Unit5.h"
#include "command.h"
#include "desktop.h"
#include "dialogs.h"
#include "error.h"
#include "folders.h"
#include "forms.h"
#include "windowfont.h"
#include "funcProgram.h"
#include "memolines.h"
#include "programvalues.h"
#include "services.h"
#include "textfile.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QTextBlock>
#include <cerrno>

TForm2::TForm2(QWidget *owner) : QWidget(owner, Qt::Window)
{
    ui.setupUi(this);
    setWindowFont(this, 14);
    setPixelFont(ui.Memo1, 15);
    // The casts give the braced list one element type; without them the loop's range could not be
    // deduced from pointers to different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(ui.Memo2), static_cast<QWidget *>(ui.Label3),
                       static_cast<QWidget *>(ui.Label1), static_cast<QWidget *>(ui.ListBox2),
                       static_cast<QWidget *>(ui.Label2), static_cast<QWidget *>(ui.Label4)})
        setPixelFont(w, 16);
    for (QPlainTextEdit *memo : {ui.Memo1, ui.Memo2, ui.Memo3})
        memo->setTabChangesFocus(true); // Tab goes on in the tab order
    ui.ListBox2->setStyleSheet(QStringLiteral("QListView::item { height: 19px; }"));
    m_statusPanel = new QLabel(ui.StatusBar1);
    m_statusPanel->setMinimumWidth(50);
    ui.StatusBar1->addWidget(m_statusPanel, 1);
    move(110, 185);
    fitCaptions(this);

    connectCommand(ui.button2, this, &TForm2::button2Click);
    connectCommand(ui.Button3, this, &TForm2::Button3Click);
    connectCommand(ui.RandButton, this, &TForm2::RandButtonClick);
    connectCommand(ui.Button1, this, &TForm2::Button1Click);
    connectCommand(ui.Button4, this, &TForm2::Button4Click);
    connectCommand(ui.Button5, this, &TForm2::Button5Click);
    connectCommand(ui.Button6, this, &TForm2::Button6Click);
    connectCommand(ui.Button7, this, &TForm2::Button7Click);
    connectCommand(ui.add_url, this, &TForm2::add_urlClick);
    // Both filters are needed: the list itself receives the key presses, but Qt delivers mouse
    // events to its viewport.
    ui.ListBox2->installEventFilter(this);
    ui.ListBox2->viewport()->installEventFilter(this);

    runCommand([this] { FormCreate(); });
}

void TForm2::FormCreate()
{
    HlWords = TextList::sortedUnique();
}

// Returning true stops the event. Delete is swallowed, while other keys still reach the list after
// the handler has ignored them, so the arrows keep moving the selection.
bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.ListBox2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        runCommand([this, key] { listbox2KeyDown(key); });
        return key == Qt::Key_Delete;
    }
    if (watched == ui.ListBox2->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        runCommand([this] { TuClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString TForm2::statusText() const
{
    return m_statusPanel->text();
}

void TForm2::setStatusText(const QString &text)
{
    m_statusPanel->setText(text);
}

QStringList TForm2::sources() const
{
    QStringList entries;
    for (int i = 0; i < ui.ListBox2->count(); ++i)
        entries << ui.ListBox2->item(i)->text();
    return entries;
}

void TForm2::button2Click()
{
    const QString text = throughClipboard(memoSelectedText(ui.Memo1)) + u'\n';
    // textCursor() returns a copy, but an edit through it changes the document itself and replaces
    // what is selected in the plan. The line break at the end lets the next phrase start on its
    // own line.
    ui.Memo2->textCursor().insertText(text);
}

// Removes the line where the selection starts, even if the selection spans several. The last line
// has no break after it, so only its text goes: "a\nb" with the cursor in "b" becomes "a\n".
void TForm2::Button3Click()
{
    QTextCursor cursor = ui.Memo2->textCursor();
    const QTextBlock line = ui.Memo2->document()->findBlock(cursor.selectionStart());
    cursor.setPosition(line.position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (line.next().isValid())
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor); // its line break
    cursor.removeSelectedText();
}

void shuffleLines(QStringList &lines, quint32 seed)
{
    const qsizetype n = lines.size();
    // With one line the draw below could only give 0, which equals i, and would never end.
    if (n <= 1)
        return;
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < n; ++i) {
        qsizetype r;
        do
            r = qsizetype(random.bounded(quint32(n)));
        while (r == i);
        lines.swapItemsAt(i, r);
    }
}

void TForm2::RandButtonClick()
{
    QStringList lines = splitLines(throughClipboard(memoSelectedText(ui.Memo1)));
    shuffleLines(lines, quint32(QDateTime::currentMSecsSinceEpoch()));
    QString plan = memoText(ui.Memo2);
    // The block goes on a line of its own; after an empty plan or a final
    // line break an empty line follows it.
    const bool emptyLineAfter = plan.isEmpty() || plan.endsWith(u'\n');
    // Plan "a" with lines x and y becomes "a\nx\ny\n"; plan "a\n" becomes "a\nx\ny\n\n". The case
    // is decided before the plan is changed, since the break added here would otherwise make the
    // first look like the second.
    if (!emptyLineAfter)
        plan += u'\n';
    for (const QString &line : lines)
        plan += line + u'\n';
    if (emptyLineAfter)
        plan += u'\n';
    // This replaces the whole document, so the undo history is lost and the cursor returns to the
    // start.
    ui.Memo2->setPlainText(plan);
}

// Empties the input of this window, the main window and form3 without asking, and sets the text
// size back to 1000. Files on disk and HlWords stay as they are.
void TForm2::Button5Click()
{
    TForm1 *main = forms().form1;
    for (QPlainTextEdit *memo : {main->ui.Memo1, main->ui.Memo2, main->ui.Memo3, main->ui.Memo4})
        memo->clear();
    for (QPlainTextEdit *memo : {ui.Memo1, ui.Memo2, ui.Memo3})
        memo->clear();
    ui.ListBox2->clear();
    ui.ComboBox2->setEditText(QStringLiteral("1000"));
    ClearShownCells(forms().form3->grid());
    main->ui.Edit1->clear();
    forms().form3->ui.Edit1->clear();
    ui.Edit1->clear();
}

void TForm2::Button6Click()
{
    Desktop::instance().openUrl(requireServiceSetting(QStringLiteral("search"), QStringLiteral("engine_base"))
                                + QStringLiteral("/search/?lr=225&text=") + ui.Edit1->text());
}

void TForm2::Button7Click()
{
    WriteLog(memoSelectedText(ui.Memo1));
}

// Keeps the file's habit at its end: "a\r\n" plus "b" gives "a\r\nb\r\n", while "a" plus "b" gives
// "a\r\nb". Splitting and joining again also turns the other line breaks into CRLF, including
// those inside a phrase of several lines.
QString appendPhrase(const QString &content, const QString &phrase)
{
    QString text = content;
    // An empty file gets the phrase as its first line, not after an empty one.
    if (text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r'))
        text += phrase + QStringLiteral("\r\n");
    else
        text += QStringLiteral("\r\n") + phrase;
    const bool finalBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
    QString result = joinLinesCrLf(splitLines(text));
    // The join ends the last line with CRLF too; these two characters come off when the text had
    // no final break.
    if (!finalBreak)
        result.chop(2);
    return result;
}

void TForm2::WriteLog(const QString &text)
{
    if (text.isEmpty())
        return;
    const QString path = folders().workFile(QStringLiteral("deletestop.txt"));
    const QByteArray bytes = readFileBytes(path);
    // Read as the harvest reads it (byte-order mark, else Windows-1251) and
    // written back in the same encoding, so no phrase is lost; a UTF-8 file
    // without a mark is taken as UTF-8 and gets one.
    TextEncoding encoding = TextEncoding::Ansi;
    QString content = decodeText(bytes, &encoding);
    // Only a file taken as Windows-1251 is tested, so one with a byte-order mark keeps its
    // encoding. The bytes are decoded again because the first pass has already read them in the
    // wrong code page.
    if (encoding == TextEncoding::Ansi && isValidUtf8(bytes)) {
        content = QString::fromUtf8(bytes);
        encoding = TextEncoding::Utf8Bom;
    }
    // The file is rewritten whole, not appended to, since its encoding and earlier line breaks may
    // have changed.
    writeFileBytes(path, encodeText(appendPhrase(content, text), encoding));
}

void TForm2::add_urlClick()
{
    const std::optional<QString> url =
        Dialogs::inputText(QStringLiteral("Добавление url источника"), QStringLiteral("Пожалуйста, укажите свой url"));
    // A cancelled dialog and an entry shorter than two characters are both dropped without a
    // message.
    if (url && url->size() >= 2)
        ui.ListBox2->addItem(*url);
}

void TForm2::listbox2KeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    const QList<QListWidgetItem *> selected = ui.ListBox2->selectedItems();
    // Deleting a QListWidgetItem also takes it out of its list.
    if (!selected.isEmpty())
        delete selected.first();
}

void TForm2::TuClick()
{
    const QList<QListWidgetItem *> selected = ui.ListBox2->selectedItems();
    if (!selected.isEmpty() && !selected.first()->text().isEmpty())
        Desktop::instance().openUrl(selected.first()->text());
}

QString TForm2::settleTitle()
{
    if (!ui.Edit1->text().isEmpty())
        return ui.Edit1->text();
    if (!forms().form1->ui.Edit1->text().isEmpty())
        return forms().form1->ui.Edit1->text();
    // The loop ends only with a non-empty title, which the brief needs for its file name.
    // Cancelling shows a message and asks again; an empty answer just asks again.
    for (;;) {
        const std::optional<QString> title =
            Dialogs::inputText(QStringLiteral("Название статьи"), QStringLiteral("Ввведите название статьи"));
        if (!title)
            Dialogs::showMessage(QStringLiteral("Вы не ввели данные"));
        else if (!title->isEmpty())
            return *title;
    }
}

// Works on the joined text, so a marker may stand anywhere in a line and its source may have
// several lines. The source brings its own final line break: "x [name] y" with the title T becomes
// the lines "x T" and " y".
QStringList ReplaceMarker(const QStringList &text, const QString &marker, const QStringList &source)
{
    return splitLines(joinLinesCrLf(text).replace(marker, joinLinesCrLf(source)));
}

void TForm2::Button4Click()
{
    const QString title = settleTitle();
    TForm1 *main = forms().form1;
    const TextFile templ = readTextFile(folders().workFile(QStringLiteral("tz.txt")));
    setMemoLines(main->ui.Memo3, templ.lines);

    const std::pair<QString, QStringList> markers[] = {
        {QStringLiteral("[word]"), memoLines(main->ui.Memo2)},
        {QStringLiteral("[istoznik]"), sources()},
        {QStringLiteral("[podzagolovok]"), memoLines(ui.Memo2)},
        {QStringLiteral("[koliz]"), {ui.ComboBox2->currentText()}},
        {QStringLiteral("[name]"), {title}},
        {QStringLiteral("[keys]"), memoLines(main->ui.Memo4)},
        {QStringLiteral("[warning]"), memoLines(ui.Memo3)},
    };
    // Each pass works on the result of the one before, so the order of the table matters: "[name]"
    // typed in the plan is replaced by the title, because the plan goes in earlier, while "[word]"
    // typed there stays as it is.
    for (const auto &[marker, source] : markers)
        setMemoLines(main->ui.Memo3, ReplaceMarker(memoLines(main->ui.Memo3), marker, source));

    const QString brief = folders().programFile(QStringLiteral("tz/") + title + QStringLiteral(".txt"));
    // The title names a file inside tz/, never a path that leads elsewhere.
    if (title.contains(u'/') || title == u"." || title == u"..")
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(brief, systemErrorText(EINVAL)));
    // The brief takes the encoding that tz.txt was read in.
    writeTextFile(brief, memoLines(main->ui.Memo3), templ.encoding);

    if (forms().form5->ui.CheckBox2->isChecked())
        Desktop::instance().openUrl(folders().programFile(QStringLiteral("tz")));
}
