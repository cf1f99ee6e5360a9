// The main window, TForm1 ("Lorvane"): keys, key phrases, the word list and
// the article title; every other window opens from it.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "error.h"
#include "morphology/lemmatiser.h"
#include "seams/command.h"
#include "seams/dialogs.h"
#include "seams/longcommand.h"
#include "settings/folders.h"
#include "settings/services.h"
#include "text/textfile.h"
#include "text/words.h"
#include "windows/articlebinding.h"
#include "windows/faces.h"
#include "windows/forms.h"
#include "windows/handover.h"
#include "windows/memolines.h"
#include "windows/windowlook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTimer>

TForm1::TForm1(Article &article) : ui(std::make_unique<Ui::TForm1>()), m_article(article)
{
    ui->setupUi(this);
    bindArticleText(ui->Memo1, article, ArticleText::Keys);
    bindArticleText(ui->Memo2, article, ArticleText::WordList);
    bindArticleText(ui->Memo3, article, ArticleText::Scratch);
    bindArticleText(ui->Memo4, article, ArticleText::KeyPhrases);
    bindArticleText(ui->Edit1, article, ArticleText::Title);
    setWindowFont(this, 14);
    for (QWidget *label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4})
        setPixelFont(label, 20);
    ui->Memo3->hide();
    for (QPlainTextEdit *memo : {ui->Memo1, ui->Memo2, ui->Memo4})
        memo->setTabChangesFocus(true); // Tab goes on in the tab order
    resize(1532, 817 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

    const QString site = hostOf(serviceSettings().value(QStringLiteral("about"), QStringLiteral("publisher_site")));
    setWindowTitle(site.isEmpty() ? QStringLiteral("Lorvane") : QStringLiteral("Lorvane — программа с сайта ") + site);
    fitCaptions(this);

    connectCommand(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connectCommand(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connectCommand(ui->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connectCommand(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connectCommand(ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connectCommand(ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connectCommand(ui->N2, &QAction::triggered, this, &TForm1::N2Click);
    connectCommand(ui->N4, &QAction::triggered, this, &TForm1::N4Click);
    connectCommand(ui->N5, &QAction::triggered, this, &TForm1::N5Click);
    connectCommand(ui->N6, &QAction::triggered, this, &TForm1::N6Click);
    connectCommand(ui->N3, &QAction::triggered, this, &TForm1::N3Click);
    connectWindowsMenu();
    statusBar()->addPermanentWidget(new WorkIndicator);
    // The word list is what a download rewrites.
    disableWhileLongWork({ui->Button3, ui->Button4});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connectCommand(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    runCommand([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::connectWindowsMenu()
{
    // "Окна": every window of the program, also those that other windows' buttons open.
    const auto opens = [this](QAction *action, const std::function<QWidget *()> &window) {
        QObject::connect(action, &QAction::triggered, this, [window] { runCommand([&] { showWindow(window()); }); });
    };
    opens(ui->openHeadings, [] { return forms().form2; });
    opens(ui->openImport, [] { return forms().form3->widget(); });
    opens(ui->openCompetitors, [] { return forms().competitors; });
    opens(ui->openThemes, [] { return forms().themes; });
    opens(ui->openClusters, [] { return forms().clusters; });
    opens(ui->openTextCheck, [] { return forms().textCheck; });
}

void TForm1::FormCreate()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    if (!folders().installed) // an installed copy is updated with its package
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
    m_article.setLines(ArticleText::Scratch, readTextFile(folders().workFile(QStringLiteral("stop.txt"))).lines);
    return m_article.lines(ArticleText::Scratch);
}

void TForm1::StopslovaMemo()
{
    const QStringList lines = m_article.lines(ArticleText::WordList);
    const QStringList kept = withoutStopEntries(lines, loadStopWords());
    if (kept.size() != lines.size())
        m_article.setLines(ArticleText::WordList, kept);
}

void TForm1::Button3Click()
{
    // The lemmatiser's exchange files serve one run at a time.
    if (LongWork::instance().running())
        return;
    TextList words = TextList::sortedUnique();
    SplitWords(m_article.text(ArticleText::Keys), words);
    const QStringList keyWords = withoutStopEntries(words.entries(), loadStopWords());
    if (!LongWork::instance().begin())
        return;
    m_article.setWaiting(ArticleText::WordList, true);
    auto *job = new LemmatiseJob(keyWords, workingLemmatiserFiles(), lemmatiserTimeoutMs, this);
    const auto ended = [this, job] {
        m_article.setWaiting(ArticleText::WordList, false);
        job->deleteLater();
        runCommand([&] {
            if (!job->succeeded())
                throw Error(job->error());
            m_article.appendLines(ArticleText::WordList, job->lemmas().entries());
            StopslovaMemo();
        });
        LongWork::instance().end();
    };
    connect(job, &Job::finished, this, ended);
    connect(job, &Job::failed, this, ended);
    job->start();
}

void TForm1::Button4Click()
{
    StopslovaMemo();
}

void TForm1::Button7Click()
{
    // Every line break of the text starts a line; an empty text is one empty line.
    QString text = throughClipboard(memoSelectedText(ui->Memo1));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    m_article.appendLines(ArticleText::KeyPhrases, text.split(u'\n'));
}

void TForm1::Button1Click()
{
    m_article.setText(ArticleText::Keys, QString());
}

void TForm1::Button5Click()
{
    showWindow(forms().form2);
}

void TForm1::Button6Click()
{
    showWindow(forms().form3->widget());
}

void TForm1::N2Click()
{
    showWindow(forms().form5->widget());
}

void TForm1::N4Click()
{
    showWindow(forms().form6);
}

void TForm1::N5Click()
{
    forms().services->openAt(QString(), QString());
}

void TForm1::N3Click()
{
    showWindow(forms().help);
}

void TForm1::N6Click()
{
    showWindow(forms().textCheck);
}

void TForm1::Timer1Timer()
{
    // The timer goes whatever the load does, so the load runs once per run.
    const auto dispose = qScopeGuard([this] {
        Timer1->deleteLater();
        Timer1 = nullptr;
    });
    if (m_settings)
        m_settings->loadSettings();
}
