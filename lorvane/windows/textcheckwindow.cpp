/*
 * Checks an article's text against a brief and shows the figures beside the text, with the marked
 * stretches coloured in it. Typing, showing the window, and changing the text or the brief all
 * lead to recheck, which runs the checker and keeps the result in m_check. From there showCheck
 * fills the labels and tables and hands the marks to the highlighter, whose copy also answers the
 * tooltips. The brief comes from a file while one is open, otherwise from the program's other
 * windows. The report is written from the same m_check, after a fresh recheck.
 */
#include "textcheckwindow.h"

#include "article/article.h"
#include "check/checkreport.h"
#include "error.h"
#include "query/analysis.h"
#include "seams/command.h"
#include "seams/dialogs.h"
#include "settings/folders.h"
#include "text/documents.h"
#include "text/textfile.h"
#include "text/words.h"
#include "windows/memolines.h"
#include "windows/windowlook.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <numeric>

// Colours the stretches the check marks, each kind over the ones before it:
// long paragraphs, long sentences, copied stretches, the brief's words by
// their state; style entries are underlined on top.
class MarkHighlighter : public QSyntaxHighlighter {
public:
    // The document becomes the highlighter's parent and deletes it, so the window keeps a plain
    // pointer.
    explicit MarkHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

    // Rehighlights when the marks changed.
    void setMarks(const QList<TextMark> &marks)
    {
        // The sizes are compared first because std::equal with three iterators reads as many
        // elements of m_marks as marks has. An unchanged list returns early and spares the
        // document a full repaint.
        if (marks.size() == m_marks.size()
            && std::equal(marks.cbegin(), marks.cend(), m_marks.cbegin(), [](const TextMark &a, const TextMark &b) {
                   return a.span == b.span && a.kind == b.kind && a.state == b.state;
               }))
            return;
        // Both index lists below refer to positions in m_marks, so all three have to change
        // together and before rehighlight, which calls highlightBlock for the blocks at once.
        m_marks = marks;
        // By where they start, with the furthest end so far: a block's marks are found by halves.
        m_byStart.resize(m_marks.size());
        std::iota(m_byStart.begin(), m_byStart.end(), qsizetype(0));
        std::stable_sort(m_byStart.begin(), m_byStart.end(),
                         [this](qsizetype a, qsizetype b) { return m_marks[a].span.start < m_marks[b].span.start; });
        // The running maximum never falls, which is what allows a binary search over it; the ends
        // alone are not sorted. Marks 0–50, 10–20 and 60–80 give 50, 50, 80.
        m_furthestEnd.resize(m_marks.size());
        qsizetype furthest = 0;
        for (qsizetype i = 0; i < m_byStart.size(); ++i)
            m_furthestEnd[i] = furthest = std::max(furthest, m_marks[m_byStart[i]].span.end());
        rehighlight();
    }

    const QList<TextMark> &marks() const { return m_marks; }

protected:
    // Spans are compared with document positions as they are, so the checked text must count
    // characters the way the document does, one for a line break. Qt also calls this for an edited
    // block before the next recheck, with the marks of the last check.
    void highlightBlock(const QString &text) override
    {
        // The block's end leaves out its line break.
        const qsizetype blockStart = currentBlock().position();
        const qsizetype blockEnd = blockStart + text.size();
        // The first mark that may reach into the block: all before it end before the block.
        qsizetype i =
            std::upper_bound(m_furthestEnd.cbegin(), m_furthestEnd.cend(), blockStart) - m_furthestEnd.cbegin();
        QList<qsizetype> here;
        // With marks 0–50, 10–20 and 60–80 and a block at 30–40, the search gives index 0. The
        // first mark is taken, the second is dropped because it ends at 20, and the third stops
        // the loop because it starts at 60. The test of the end is needed since the furthest end
        // may belong to an earlier mark than the one at hand.
        for (; i < m_byStart.size() && m_marks[m_byStart[i]].span.start < blockEnd; ++i) {
            if (m_marks[m_byStart[i]].span.end() > blockStart)
                here << m_byStart[i];
        }
        std::sort(here.begin(), here.end()); // the marks' own order: each kind over the ones before it
        for (const qsizetype index : std::as_const(here)) {
            const TextMark &mark = m_marks[index];
            // A mark may begin in an earlier block or run on into later ones; setFormat wants
            // offsets inside this block, so the span is cut to it. A mark 25–60 in a block at
            // 30–40 becomes offset 0, length 10.
            const qsizetype start = std::max(mark.span.start, blockStart);
            const qsizetype end = std::min(mark.span.end(), blockEnd);
            paint(mark, int(start - blockStart), int(end - start));
        }
    }

private:
    void paint(const TextMark &mark, int start, int length)
    {
        // A background mark replaces the whole format of its stretch, including an underline put
        // there before. Style marks therefore have to come after the others in the list of marks.
        if (mark.kind != MarkKind::Style) {
            QTextCharFormat format;
            format.setBackground(mark.state ? TextCheckWindow::stateColour(*mark.state)
                                            : TextCheckWindow::markColour(mark.kind));
            setFormat(start, length, format);
            return;
        }
        // Over whatever colours the stretch already has.
        for (int i = start; i < start + length; ++i) {
            QTextCharFormat format = this->format(i);
            format.setForeground(TextCheckWindow::markColour(MarkKind::Style));
            format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
            format.setUnderlineColor(TextCheckWindow::markColour(MarkKind::Style));
            setFormat(i, 1, format);
        }
    }

    QList<TextMark> m_marks;
    QList<qsizetype> m_byStart;     // the marks' indices by start
    QList<qsizetype> m_furthestEnd; // the furthest end of the marks up to each of them
};

namespace {

// How long typing must pause before the figures are counted again.
constexpr int typingPauseMs = 300;

// The table has no parent yet; the tab widget takes ownership when it is added as a page. It
// starts without rows, and showTables sets their number at each check.
QTableWidget *figuresTable(const QStringList &headings, const char *name)
{
    auto *table = new QTableWidget(0, int(headings.size()));
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call above, which applies to every column and would undo the stretch of the
    // first.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return table;
}

// The caller has to pass the item to setItem, which makes the table its owner and deletes the item
// that stood there. Without a state the cell keeps the table's usual background.
QTableWidgetItem *cell(const QString &text, std::optional<CheckState> state = std::nullopt)
{
    auto *item = new QTableWidgetItem(text);
    if (state)
        item->setBackground(TextCheckWindow::stateColour(*state));
    return item;
}

// Both bounds are needed: 3 and 7 give "3–7", while one bound alone gives an empty string.
QString rangeText(const std::optional<qint64> &min, const std::optional<qint64> &max)
{
    return min && max ? QStringLiteral("%1–%2").arg(*min).arg(*max) : QString();
}

// A label on the colour of a state; a palette, not a style sheet, so it keeps the window's font.
void paintLabel(QLabel *label, std::optional<CheckState> state)
{
    label->setAutoFillBackground(state.has_value());
    // Starting from the parent's palette, not the label's own, drops the colour of the previous
    // check when the label is painted again.
    QPalette palette = label->parentWidget() ? label->parentWidget()->palette() : label->palette();
    if (state)
        palette.setColor(QPalette::Window, TextCheckWindow::stateColour(*state));
    label->setPalette(palette);
}

QLabel *legendLabel(const QString &text, const QColor &colour)
{
    auto *label = new QLabel(QStringLiteral(" %1 ").arg(text));
    // A label does not fill its background by default, and without this the palette colour would
    // stay unseen.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    return label;
}

// The legend of the style underline: its colour on the text, underlined.
QLabel *styleLegendLabel(const QString &text)
{
    auto *label = new QLabel(QStringLiteral(" %1 ").arg(text));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TextCheckWindow::markColour(MarkKind::Style));
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

} // namespace

QColor TextCheckWindow::stateColour(CheckState state)
{
    // There is no default case, so a compiler can warn when a new state is not handled. Ok leaves
    // the switch, and the return at the end also covers a value outside the enumeration.
    switch (state) {
    case CheckState::Low:
        return QColor(0xFF, 0xE0, 0xB2); // light orange
    case CheckState::High:
        return QColor(0xFF, 0xCD, 0xD2); // light red
    case CheckState::Ok:
        break;
    }
    return QColor(0xC8, 0xE6, 0xC9); // light green
}

QColor TextCheckWindow::markColour(MarkKind kind)
{
    switch (kind) {
    case MarkKind::LongParagraph:
        return QColor(0xFF, 0xF5, 0x9D); // light yellow
    case MarkKind::LongSentence:
        return QColor(0xBB, 0xDE, 0xFB); // light blue
    case MarkKind::Copied:
        return QColor(0xE1, 0xBE, 0xE7); // lilac
    case MarkKind::Style:
        return QColor(0xBF, 0x36, 0x0C); // deep orange, for text and underline
    case MarkKind::Word:
        break;
    }
    // Reached for a brief word's mark. The highlighter asks for this colour when such a mark has
    // no state; with a state it uses stateColour directly.
    return stateColour(CheckState::Ok);
}

// The article is held by reference and must outlive the window. No check runs here: the labels and
// tables stay empty until the first show.
TextCheckWindow::TextCheckWindow(QWidget *owner, Article &article) : QWidget(owner, Qt::Window), m_article(article)
{
    setObjectName(QStringLiteral("TextCheckWindow"));
    setWindowTitle(QStringLiteral("Проверка текста"));
    setWindowFont(this, 13);
    resize(1100, 720);

    m_briefLabel = new QLabel;
    m_briefLabel->setObjectName(QStringLiteral("briefLabel"));
    m_briefLabel->setWordWrap(true);
    auto *openBrief = new QPushButton(QStringLiteral("Открыть ТЗ…"));
    openBrief->setObjectName(QStringLiteral("openBriefButton"));
    m_windowsBrief = new QPushButton(QStringLiteral("ТЗ из окон"));
    m_windowsBrief->setObjectName(QStringLiteral("windowsBriefButton"));
    auto *openText = new QPushButton(QStringLiteral("Открыть файл…"));
    openText->setObjectName(QStringLiteral("openTextButton"));
    auto *save = new QPushButton(QStringLiteral("Сохранить отчёт"));
    save->setObjectName(QStringLiteral("saveReportButton"));
    auto *top = new QHBoxLayout;
    top->addWidget(m_briefLabel, 1);
    for (QPushButton *button : {openBrief, m_windowsBrief, openText, save})
        top->addWidget(button);

    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("textBox"));
    m_text->setPlaceholderText(
        QStringLiteral("Наберите или вставьте текст статьи, или откройте файл .txt, .docx, .odt"));
    // Tab moves on to the buttons instead of typing a tab character into the article.
    m_text->setTabChangesFocus(true);
    setPixelFont(m_text, 15);
    m_highlighter = new MarkHighlighter(m_text->document());
    // Tooltip events of a scrolling text box arrive at its viewport, so the filter sits there. It
    // reads m_text and m_highlighter, hence its place after both are created.
    m_text->viewport()->installEventFilter(this);

    auto *splitter = new QSplitter;
    splitter->addWidget(m_text);
    splitter->addWidget(buildFigures());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    m_pause = new QTimer(this);
    // Each change starts the timer anew, so a burst of typing gives one check. Changes at 0, 200
    // and 400 ms lead to a check at 700 ms.
    m_pause->setSingleShot(true);
    m_pause->setInterval(typingPauseMs);
    connect(m_text, &QPlainTextEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
    // recheck can throw, and Qt does not support exceptions leaving a slot, so the call is wrapped
    // in runCommand.
    connect(m_pause, &QTimer::timeout, this, [this] { runCommand([this] { recheck(); }); });
    connectCommand(openBrief, &QPushButton::clicked, this, &TextCheckWindow::openBrief);
    connectCommand(m_windowsBrief, &QPushButton::clicked, this, &TextCheckWindow::useWindowsBrief);
    connectCommand(openText, &QPushButton::clicked, this, &TextCheckWindow::openText);
    connectCommand(save, &QPushButton::clicked, this, &TextCheckWindow::saveReport);
    // Comes after the layouts have put both widgets into this window, since the tab order works
    // between widgets of one window.
    setTabOrder(m_text, openBrief);
}

TextCheckWindow::~TextCheckWindow() = default;

// Creates the labels and tables that showCheck and showTables fill, and returns a panel without a
// parent; the splitter takes it over.
QWidget *TextCheckWindow::buildFigures()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_score = new QLabel;
    m_score->setObjectName(QStringLiteral("scoreLabel"));
    setPixelFont(m_score, 22);
    // The bold font is copied from the label after its pixel size is set, so the size is kept.
    QFont bold = m_score->font();
    bold.setBold(true);
    m_score->setFont(bold);
    m_size = new QLabel;
    m_size->setObjectName(QStringLiteral("sizeLabel"));
    m_water = new QLabel;
    m_water->setObjectName(QStringLiteral("waterLabel"));
    m_nausea = new QLabel;
    m_nausea->setObjectName(QStringLiteral("nauseaLabel"));
    m_readability = new QLabel;
    m_readability->setObjectName(QStringLiteral("readabilityLabel"));
    m_uniqueness = new QLabel;
    m_uniqueness->setObjectName(QStringLiteral("uniquenessLabel"));
    m_spread = new QLabel;
    m_spread->setObjectName(QStringLiteral("spreadLabel"));
    m_zones = new QLabel;
    m_zones->setObjectName(QStringLiteral("zonesLabel"));
    for (QLabel *label : {m_size, m_water, m_nausea, m_readability, m_uniqueness, m_spread, m_zones}) {
        label->setWordWrap(true);
        // Lets the user select a figure with the mouse and copy it.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The colours of the text, two rows: the brief's words, then the editor's marks.
    auto *wordsLegend = new QHBoxLayout;
    // The legends take their colours from the same two functions as the highlighter, so a colour
    // changed there changes in both places.
    wordsLegend->addWidget(new QLabel(QStringLiteral("Слова ТЗ:")));
    wordsLegend->addWidget(legendLabel(QStringLiteral("в норме"), stateColour(CheckState::Ok)));
    wordsLegend->addWidget(legendLabel(QStringLiteral("мало"), stateColour(CheckState::Low)));
    wordsLegend->addWidget(legendLabel(QStringLiteral("много"), stateColour(CheckState::High)));
    wordsLegend->addStretch(1);
    auto *textLegend = new QHBoxLayout;
    textLegend->addWidget(new QLabel(QStringLiteral("Текст:")));
    textLegend->addWidget(legendLabel(QStringLiteral("длинный абзац"), markColour(MarkKind::LongParagraph)));
    textLegend->addWidget(legendLabel(QStringLiteral("длинное предложение"), markColour(MarkKind::LongSentence)));
    textLegend->addWidget(legendLabel(QStringLiteral("как у конкурента"), markColour(MarkKind::Copied)));
    textLegend->addWidget(styleLegendLabel(QStringLiteral("стиль")));
    textLegend->addStretch(1);

    m_words = figuresTable({QStringLiteral("слово"), QStringLiteral("в тексте"), QStringLiteral("норма"),
                            QStringLiteral("рекомендуется"), QStringLiteral("")},
                           "wordsTable");
    m_keys = figuresTable({QStringLiteral("ключевая фраза"), QStringLiteral("точно"), QStringLiteral("в любой форме")},
                          "keysTable");
    m_plan = figuresTable({QStringLiteral("строка плана"), QStringLiteral("в тексте")}, "planTable");
    m_style = figuresTable({QStringLiteral("слово или оборот из stil.txt"), QStringLiteral("раз")}, "styleTable");
    m_pages = figuresTable({QStringLiteral("страница конкурента"), QStringLiteral("совпадает")}, "pagesTable");
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("figuresTabs"));
    tabs->addTab(m_words, QStringLiteral("Слова"));
    tabs->addTab(m_keys, QStringLiteral("Ключевые фразы"));
    tabs->addTab(m_plan, QStringLiteral("План"));
    tabs->addTab(m_style, QStringLiteral("Стиль"));
    tabs->addTab(m_pages, QStringLiteral("Конкуренты"));

    layout->addWidget(m_score);
    for (QLabel *label : {m_size, m_water, m_nausea, m_readability, m_uniqueness, m_spread, m_zones})
        layout->addWidget(label);
    layout->addLayout(wordsLegend);
    layout->addLayout(textLegend);
    layout->addWidget(tabs, 1);
    return panel;
}

void TextCheckWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first show also creates the checker, through recheck. Later shows repeat the check even
    // if the text is the same.
    runCommand([this] { recheck(); }); // the windows' brief may have changed since
}

// A brief opened from a file wins over the windows' one. The latter is asked for at each call, so
// changes made in those windows count from the next recheck.
BriefData TextCheckWindow::brief() const
{
    return m_fileBrief ? *m_fileBrief : briefForTheCheck(m_article);
}

QString TextCheckWindow::briefName() const
{
    // Depends on m_fileBriefPath being set together with m_fileBrief. The name goes both to the
    // label above the text and into the report.
    if (m_fileBrief)
        return QStringLiteral("файл %1").arg(QDir::toNativeSeparators(m_fileBriefPath));
    const QString title = m_article.titleWithoutAsking();
    return title.isEmpty() ? QStringLiteral("из окон программы") : QStringLiteral("из окон программы, «%1»").arg(title);
}

void TextCheckWindow::recheck()
{
    // A direct call makes a pending timed check needless; without the stop, the same text would be
    // checked again after the pause.
    m_pause->stop();
    m_briefLabel->setText(QStringLiteral("ТЗ: ") + briefName());
    // There is something to go back to only while a file's brief is in use.
    m_windowsBrief->setEnabled(m_fileBrief.has_value());
    // The checker is built once and kept for later checks. If that fails, m_checker stays null and
    // the next recheck tries again.
    if (!m_checker) {
        try {
            m_checker = std::make_unique<TextChecker>(programMorphology());
        } catch (const Error &error) {
            m_score->setText(QStringLiteral("Проверка невозможна: ") + error.message());
            // The label tells the reason in the window, and the exception goes on to end the
            // calling command. saveReport thus stops before asking for a path, and m_check keeps
            // its earlier result.
            throw;
        }
    }
    // The text, the brief and the style list are all fetched anew for each check.
    m_check = m_checker->check(memoText(m_text), brief(), readStyleList());
    showCheck();
}

void TextCheckWindow::showCheck()
{
    const TextCheck &check = m_check;
    m_score->setText(QStringLiteral("Оценка: %1 из 100").arg(check.score));
    const SizeCheck &size = check.size;
    // A size state stands for a size set in the brief: target, min and max must then have values,
    // as they are read without a test. Without a state that branch is not evaluated.
    m_size->setText(size.state ? QStringLiteral("Объём: %1 знаков без пробелов, по ТЗ %2 (норма %3–%4) — %5")
                                     .arg(size.characters)
                                     .arg(*size.target)
                                     .arg(*size.min)
                                     .arg(*size.max)
                                     .arg(stateCaption(*size.state))
                               : QStringLiteral("Объём: %1 знаков без пробелов (в ТЗ не задан)").arg(size.characters));
    paintLabel(m_size, size.state);
    m_water->setText(QStringLiteral("Вода: %1 % слов — служебные части речи").arg(russianDecimal(check.water)));
    QStringList top;
    for (const LemmaShare &lemma : check.top)
        top << QStringLiteral("%1 %2 %").arg(lemma.lemma, russianDecimal(lemma.share));
    // One call with three arguments fills the places in a single pass, so a percent sign followed
    // by a digit inside the word lists is not taken for another place.
    m_nausea->setText(
        QStringLiteral("Тошнота: %1%2%3")
            .arg(russianDecimal(check.nausea, 2),
                 top.isEmpty() ? QString() : QStringLiteral("; чаще всего: ") + top.join(QStringLiteral(", ")),
                 check.overused.isEmpty()
                     ? QString()
                     : QStringLiteral("; больше 3 % слов: ") + check.overused.join(QStringLiteral(", "))));
    m_readability->setText(readabilityLine(check.readability));
    // The label has room for the first line of the result; first() requires that uniquenessLines
    // returns at least one line in every case.
    m_uniqueness->setText(uniquenessLines(check).first());
    m_spread->setText(spreadLine(check.spread, check.readability.sentences)
                          .value_or(QStringLiteral("Ключи по тексту: в ТЗ нет ключевых фраз")));
    m_spread->setToolTip(QStringLiteral("Первое предложение с ключом и самый длинный отрезок предложений без ключей"));
    const QStringList zones = zoneLines(check);
    m_zones->setText(zones.join(u'\n'));
    // Hidden when there is nothing to say, so the empty label takes no space in the panel.
    m_zones->setVisible(!zones.isEmpty());
    showTables();
    // The highlighter keeps its own copy of the marks, which eventFilter reads for the tooltips.
    m_highlighter->setMarks(check.marks);
}

void TextCheckWindow::showTables()
{
    const TextCheck &check = m_check;
    // setRowCount keeps the rows that remain and drops the surplus, and the loop then replaces
    // every cell, so nothing of the last check is left.
    m_words->setRowCount(int(check.words.size()));
    for (int row = 0; row < m_words->rowCount(); ++row) {
        const WordCheck &word = check.words[row];
        m_words->setItem(row, 0, cell(word.word, word.state));
        m_words->setItem(row, 1, cell(QString::number(word.count), word.state));
        // A word without a state has no norm to show: its range stays empty and its cells
        // uncoloured.
        m_words->setItem(row, 2, cell(word.state ? rangeText(word.min, word.max) : QString(), word.state));
        m_words->setItem(row, 3, cell(word.recommended ? QString::number(*word.recommended) : QString(), word.state));
        // The last column gives the state's caption, or for a word without a state simply whether
        // it occurs: a count of 2 gives "есть", 0 gives "нет".
        m_words->setItem(row, 4,
                         cell(word.state       ? stateCaption(*word.state)
                              : word.count > 0 ? QStringLiteral("есть")
                                               : QStringLiteral("нет"),
                              word.state));
    }
    m_keys->setRowCount(int(check.keys.size()));
    for (int row = 0; row < m_keys->rowCount(); ++row) {
        const KeyCheck &key = check.keys[row];
        // A phrase is either satisfied or lacking, so High does not occur here; the plan lines
        // below work the same way.
        const CheckState state = key.ok() ? CheckState::Ok : CheckState::Low;
        m_keys->setItem(row, 0, cell(key.key, state));
        m_keys->setItem(row, 1, cell(QString::number(key.exact), state));
        m_keys->setItem(row, 2, cell(QString::number(key.forms), state));
    }
    m_plan->setRowCount(int(check.plan.size()));
    for (int row = 0; row < m_plan->rowCount(); ++row) {
        const PlanCheck &line = check.plan[row];
        const CheckState state = line.present ? CheckState::Ok : CheckState::Low;
        m_plan->setItem(row, 0, cell(line.line, state));
        m_plan->setItem(row, 1, cell(line.present ? QStringLiteral("есть") : QStringLiteral("нет"), state));
    }
    // No style result and an empty one look alike here, a table without rows; the same holds for
    // the pages when uniqueness was not computed.
    const QList<StyleHit> style = check.style.value_or(QList<StyleHit>());
    m_style->setRowCount(int(style.size()));
    for (int row = 0; row < m_style->rowCount(); ++row) {
        m_style->setItem(row, 0, cell(style[row].entry));
        m_style->setItem(row, 1, cell(QString::number(style[row].count)));
    }
    const QList<PageShare> pages = check.uniqueness ? check.uniqueness->pages : QList<PageShare>();
    m_pages->setRowCount(int(pages.size()));
    for (int row = 0; row < m_pages->rowCount(); ++row) {
        m_pages->setItem(row, 0, cell(pages[row].url));
        m_pages->setItem(row, 1, cell(QStringLiteral("%1 %").arg(pages[row].percent)));
    }
}

// Answers tooltip requests over the text and leaves every other event to the base class.
bool TextCheckWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_text->viewport() || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The event's position is relative to the viewport, which is what cursorForPosition expects.
    // It returns the nearest place in the text.
    const qsizetype position = m_text->cursorForPosition(help->pos()).position();
    for (const TextMark &mark : m_highlighter->marks()) {
        // The end is exclusive: a mark 10–15 answers for positions 10 to 14. Where copied
        // stretches overlap, the first in the list gives the note.
        if (mark.kind == MarkKind::Copied && position >= mark.span.start && position < mark.span.end()) {
            QToolTip::showText(help->globalPos(), QStringLiteral("Как на странице:\n") + mark.note, m_text->viewport());
            return true;
        }
    }
    // Away from copied stretches a tooltip left from before is taken down. Returning true keeps
    // the text box from handling the event itself.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void TextCheckWindow::openBrief()
{
    // The briefs of tz/ by name, their pages files aside (a filter's names part at spaces, so
    // a space, a bracket or a semicolon of a name stands as "?"); any .json of another folder second.
    const QString folder = folders().programFile(QStringLiteral("tz"));
    QStringList briefs;
    for (QString name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        if (!name.endsWith(QStringLiteral(".pages.json")))
            briefs << name.replace(QRegularExpression(QStringLiteral("[\\s();|]")), QStringLiteral("?"));
    }
    // Captions and patterns alternate between the bars. With no briefs in the folder the first
    // pattern falls back to *.json, because an empty one would break the pairing.
    const std::optional<QString> path =
        Dialogs::openFileName(QStringLiteral("ТЗ в данных|%1|Все .json|*.json")
                                  .arg(briefs.isEmpty() ? QStringLiteral("*.json") : briefs.join(u' ')),
                              folder);
    if (!path)
        return;
    BriefData opened = readBriefFile(*path); // a file that is no brief is told, and the brief stays
    // The brief and its path change together, after the reading has succeeded, so briefName cannot
    // pair one file's name with another's data.
    m_fileBrief = std::move(opened);
    m_fileBriefPath = *path;
    recheck();
}

void TextCheckWindow::useWindowsBrief()
{
    // With the file's brief gone, brief() turns to the windows again, and recheck disables the
    // button that led here.
    m_fileBrief.reset();
    m_fileBriefPath.clear();
    recheck();
}

void TextCheckWindow::openText()
{
    const std::optional<QString> path =
        Dialogs::openFileName(QStringLiteral("тексты|*.txt *.docx *.odt|все файлы|*"), folders().workDir);
    if (!path)
        return;
    BadBytes bad;
    const QStringList lines = readDocumentLines(*path, &bad); // a damaged file is told, and the text stays
    // Replacing the text starts the typing timer through textChanged; the recheck that follows
    // stops it and does the check at once.
    m_text->setPlainText(lines.join(u'\n'));
    recheck();
    // The note about unreadable bytes comes last, when the text and its figures are already in the
    // window.
    if (bad.count > 0)
        Dialogs::showMessage(badBytesNote(*path, bad));
}

void TextCheckWindow::saveReport()
{
    // Takes in what was typed during the last pause, so the report matches the text on the screen.
    // It runs before the path is asked for, and its result is what gets written.
    recheck();
    const std::optional<QString> path =
        Dialogs::saveFileName(QStringLiteral("текст|*.txt"), folders().workFile(QStringLiteral("проверка.txt")));
    if (!path)
        return;
    // The byte order mark lets Windows editors recognise the Russian text as UTF-8.
    writeTextFile(*path, reportLines(m_check, briefName()), TextEncoding::Utf8Bom);
}
