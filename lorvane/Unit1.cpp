/*
 * Turns the text of Memo1 into a lemmatised word list in Memo2, copies selected phrases to Memo4
 * and opens the other windows. The buttons, menu items and start timer run their handlers through
 * connectCommand or runCommand rather than directly. StopslovaMemo filters Memo2 against stop.txt,
 * which is read anew through the hidden Memo3 each time, so an edit to the file counts from the
 * next click. Closing the window ends the whole program.
 */
#include "Unit1.h"

#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "command.h"
#include "dialogs.h"
#include "folders.h"
#include "forms.h"
#include "handover.h"
#include "kodirovka.h"
#include "longcommand.h"
#include "memolines.h"
#include "services.h"
#include "textfile.h"
#include "windowfont.h"
#include "words.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTimer>

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    setWindowFont(this, 14);
    for (QWidget *label : {ui.Label1, ui.Label2, ui.Label3, ui.Label4})
        setPixelFont(label, 20);
    ui.Memo3->hide();
    for (QPlainTextEdit *memo : {ui.Memo1, ui.Memo2, ui.Memo4})
        memo->setTabChangesFocus(true); // Tab goes on in the tab order
    // The menu bar and status bar come on top of the 817 pixels, which are left to the area
    // between them.
    resize(1532, 817 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

    const QString site = hostOf(serviceSetting(QStringLiteral("about"), QStringLiteral("publisher_site")));
    setWindowTitle(site.isEmpty() ? QStringLiteral("Lorvane") : QStringLiteral("Lorvane — программа с сайта ") + site);
    fitCaptions(this);

    connectCommand(ui.Button3, this, &TForm1::Button3Click);
    connectCommand(ui.Button4, this, &TForm1::Button4Click);
    connectCommand(ui.Button7, this, &TForm1::Button7Click);
    connectCommand(ui.Button1, this, &TForm1::Button1Click);
    connectCommand(ui.Button5, this, &TForm1::Button5Click);
    connectCommand(ui.Button6, this, &TForm1::Button6Click);
    connect(ui.N2, &QAction::triggered, this, [this] { runCommand([this] { N2Click(); }); });
    connect(ui.N4, &QAction::triggered, this, [this] { runCommand([this] { N4Click(); }); });

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { runCommand([this] { Timer1Timer(); }); });
    Timer1->start();

    runCommand([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    updateHandOver(folders().workDir);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->accept();
    FormClose();
}

void TForm1::FormClose()
{
    // A command still waiting (for the network, the lemmatiser) is cut short; it reports nothing.
    Dialogs::setProgramEnding();
    QApplication::quit();
}

QStringList TForm1::loadStopWords()
{
    setMemoLines(ui.Memo3, readTextFile(folders().workFile(QStringLiteral("stop.txt"))).lines);
    return memoLines(ui.Memo3);
}

// Memo2 is rewritten only when the filter took something out: an equal count is read as nothing
// removed, and the memo is left untouched.
void TForm1::StopslovaMemo()
{
    const QStringList lines = memoLines(ui.Memo2);
    const QStringList kept = withoutStopEntries(lines, loadStopWords());
    if (kept.size() != lines.size())
        setMemoLines(ui.Memo2, kept);
}

void TForm1::Button3Click()
{
    if (LongCommand::running())
        return; // the lemmatiser's exchange files serve one run at a time
    LongCommand busy;
    const ReadOnlyWhileWaiting waiting{ui.Memo2};
    TextList words = TextList::sortedUnique();
    SplitWords(memoText(ui.Memo1), words);
    // The stop list is applied twice: here to the words as typed, before the lemmatiser gets them,
    // and by StopslovaMemo afterwards, because a lemma can match an entry that its inflected form
    // did not. The second pass also covers lines that were already in Memo2.
    const QStringList keyWords = withoutStopEntries(words.entries(), loadStopWords());
    const TextList lemmas = Lemmatize(keyWords);
    appendMemoLines(ui.Memo2, lemmas.entries());
    StopslovaMemo();
}

void TForm1::Button4Click()
{
    StopslovaMemo();
}

void TForm1::Button7Click()
{
    QString text = throughClipboard(memoSelectedText(ui.Memo1));
    // The pair goes first: replacing a lone CR first would turn "a\r\nb" into "a", an empty line
    // and "b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    appendMemoLines(ui.Memo4, text.split(u'\n'));
}

void TForm1::Button1Click()
{
    ui.Memo1->clear();
}

void TForm1::Button5Click()
{
    showWindow(forms().form2);
}

void TForm1::Button6Click()
{
    showWindow(forms().form3);
}

void TForm1::N2Click()
{
    showWindow(forms().form5);
}

void TForm1::N4Click()
{
    showWindow(forms().form6);
}

void TForm1::Timer1Timer()
{
    // The timer goes whatever the load does, so the load runs once per run.
    const auto dispose = qScopeGuard([this] {
        // The timer is still emitting timeout here, so the event loop deletes it later; deleting
        // it at once would destroy the sender inside its own signal.
        Timer1->deleteLater();
        Timer1 = nullptr;
    });
    forms().form5->loadSettings();
}
