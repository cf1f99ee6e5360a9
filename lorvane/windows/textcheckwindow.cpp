#include "textcheckwindow.h"

#include "command.h"
#include "dialogs.h"
#include "error.h"
#include "faces.h"
#include "forms.h"
#include "memolines.h"
#include "query/analysis.h"
#include "settings/folders.h"
#include "text/documents.h"
#include "text/textfile.h"
#include "text/words.h"
#include "windowlook.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Colours the words of the brief in the text by their state.
class BriefHighlighter : public QSyntaxHighlighter {
public:
    BriefHighlighter(QTextDocument *document, std::function<QString(const QString &)> lemmaOf)
        : QSyntaxHighlighter(document), m_lemmaOf(std::move(lemmaOf))
    {
    }

    // The state of each word of the brief, by its lemma; rehighlights when it changed.
    void setStates(const QHash<QString, CheckState> &states)
    {
        if (states == m_states)
            return;
        m_states = states;
        rehighlight();
    }

protected:
    void highlightBlock(const QString &text) override
    {
        if (m_states.isEmpty())
            return;
        forEachAnalyserWord(text, [&](qsizetype start, qsizetype length) {
            const auto state = m_states.constFind(m_lemmaOf(text.mid(start, length)));
            if (state == m_states.constEnd())
                return;
            QTextCharFormat format;
            format.setBackground(TextCheckWindow::stateColour(*state));
            setFormat(int(start), int(length), format);
        });
    }

private:
    std::function<QString(const QString &)> m_lemmaOf;
    QHash<QString, CheckState> m_states;
};

namespace {

// How long typing must pause before the figures are counted again.
constexpr int typingPauseMs = 300;

QTableWidget *figuresTable(const QStringList &headings, const char *name)
{
    auto *table = new QTableWidget(0, int(headings.size()));
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return table;
}

QTableWidgetItem *cell(const QString &text, std::optional<CheckState> state = std::nullopt)
{
    auto *item = new QTableWidgetItem(text);
    if (state)
        item->setBackground(TextCheckWindow::stateColour(*state));
    return item;
}

QString rangeText(const std::optional<qint64> &min, const std::optional<qint64> &max)
{
    return min && max ? QStringLiteral("%1–%2").arg(*min).arg(*max) : QString();
}

// A label on the colour of a state; a palette, not a style sheet, so it keeps the window's font.
void paintLabel(QLabel *label, std::optional<CheckState> state)
{
    label->setAutoFillBackground(state.has_value());
    QPalette palette = label->parentWidget() ? label->parentWidget()->palette() : label->palette();
    if (state)
        palette.setColor(QPalette::Window, TextCheckWindow::stateColour(*state));
    label->setPalette(palette);
}

QLabel *legendLabel(const QString &text, CheckState state)
{
    auto *label = new QLabel(QStringLiteral(" %1 ").arg(text));
    paintLabel(label, state);
    return label;
}

} // namespace

QColor TextCheckWindow::stateColour(CheckState state)
{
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

TextCheckWindow::TextCheckWindow(QWidget *owner) : QWidget(owner, Qt::Window)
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
    m_text->setPlaceholderText(QStringLiteral("Наберите или вставьте текст статьи, или откройте файл .txt, .docx, .odt"));
    m_text->setTabChangesFocus(true);
    setPixelFont(m_text, 15);
    m_highlighter = new BriefHighlighter(m_text->document(), [this](const QString &word) {
        return m_checker ? m_checker->lemmaOf(word) : word.toLower();
    });

    auto *splitter = new QSplitter;
    splitter->addWidget(m_text);
    splitter->addWidget(buildFigures());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(typingPauseMs);
    connect(m_text, &QPlainTextEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
    connect(m_pause, &QTimer::timeout, this, [this] { runCommand([this] { recheck(); }); });
    connectCommand(openBrief, &QPushButton::clicked, this, &TextCheckWindow::openBrief);
    connectCommand(m_windowsBrief, &QPushButton::clicked, this, &TextCheckWindow::useWindowsBrief);
    connectCommand(openText, &QPushButton::clicked, this, &TextCheckWindow::openText);
    connectCommand(save, &QPushButton::clicked, this, &TextCheckWindow::saveReport);
    setTabOrder(m_text, openBrief);
}

TextCheckWindow::~TextCheckWindow() = default;

QWidget *TextCheckWindow::buildFigures()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_score = new QLabel;
    m_score->setObjectName(QStringLiteral("scoreLabel"));
    setPixelFont(m_score, 22);
    QFont bold = m_score->font();
    bold.setBold(true);
    m_score->setFont(bold);
    m_size = new QLabel;
    m_size->setObjectName(QStringLiteral("sizeLabel"));
    m_water = new QLabel;
    m_water->setObjectName(QStringLiteral("waterLabel"));
    m_nausea = new QLabel;
    m_nausea->setObjectName(QStringLiteral("nauseaLabel"));
    for (QLabel *label : {m_size, m_water, m_nausea}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto *legend = new QHBoxLayout;
    legend->addWidget(new QLabel(QStringLiteral("Цвета:")));
    legend->addWidget(legendLabel(QStringLiteral("зелёный — в норме"), CheckState::Ok));
    legend->addWidget(legendLabel(QStringLiteral("оранжевый — мало"), CheckState::Low));
    legend->addWidget(legendLabel(QStringLiteral("красный — много"), CheckState::High));
    legend->addStretch(1);

    m_words = figuresTable({QStringLiteral("слово"), QStringLiteral("в тексте"), QStringLiteral("норма"),
                            QStringLiteral("рекомендуется"), QStringLiteral("")},
                           "wordsTable");
    m_keys = figuresTable({QStringLiteral("ключевая фраза"), QStringLiteral("точно"), QStringLiteral("в любой форме")},
                          "keysTable");
    m_plan = figuresTable({QStringLiteral("строка плана"), QStringLiteral("в тексте")}, "planTable");
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("figuresTabs"));
    tabs->addTab(m_words, QStringLiteral("Слова"));
    tabs->addTab(m_keys, QStringLiteral("Ключевые фразы"));
    tabs->addTab(m_plan, QStringLiteral("План"));

    layout->addWidget(m_score);
    layout->addWidget(m_size);
    layout->addWidget(m_water);
    layout->addWidget(m_nausea);
    layout->addLayout(legend);
    layout->addWidget(tabs, 1);
    return panel;
}

void TextCheckWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    runCommand([this] { recheck(); }); // the windows' brief may have changed since
}

BriefData TextCheckWindow::brief() const
{
    return m_fileBrief ? *m_fileBrief : forms().form2->currentBrief();
}

QString TextCheckWindow::briefName() const
{
    if (m_fileBrief)
        return QStringLiteral("файл %1").arg(QDir::toNativeSeparators(m_fileBriefPath));
    const QString title = forms().form2->currentBrief().title;
    return title.isEmpty() ? QStringLiteral("из окон программы") : QStringLiteral("из окон программы, «%1»").arg(title);
}

void TextCheckWindow::recheck()
{
    m_pause->stop();
    m_briefLabel->setText(QStringLiteral("ТЗ: ") + briefName());
    m_windowsBrief->setEnabled(m_fileBrief.has_value());
    if (!m_checker) {
        try {
            m_checker = std::make_unique<TextChecker>(programMorphology());
        } catch (const Error &error) {
            m_score->setText(QStringLiteral("Проверка невозможна: ") + error.message());
            throw;
        }
    }
    m_check = m_checker->check(memoText(m_text), brief());
    showCheck();
}

void TextCheckWindow::showCheck()
{
    const TextCheck &check = m_check;
    m_score->setText(QStringLiteral("Оценка: %1 из 100").arg(check.score));
    const SizeCheck &size = check.size;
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
    m_nausea->setText(QStringLiteral("Тошнота: %1%2%3")
                          .arg(russianDecimal(check.nausea, 2),
                               top.isEmpty() ? QString() : QStringLiteral("; чаще всего: ") + top.join(QStringLiteral(", ")),
                               check.overused.isEmpty() ? QString()
                                                        : QStringLiteral("; больше 3 % слов: ") + check.overused.join(QStringLiteral(", "))));

    QHash<QString, CheckState> states;
    m_words->setRowCount(int(check.words.size()));
    for (int row = 0; row < m_words->rowCount(); ++row) {
        const WordCheck &word = check.words[row];
        m_words->setItem(row, 0, cell(word.word, word.state));
        m_words->setItem(row, 1, cell(QString::number(word.count), word.state));
        m_words->setItem(row, 2, cell(word.state ? rangeText(word.min, word.max) : QString(), word.state));
        m_words->setItem(row, 3, cell(word.recommended ? QString::number(*word.recommended) : QString(), word.state));
        m_words->setItem(row, 4, cell(word.state ? stateCaption(*word.state)
                                                 : word.count > 0 ? QStringLiteral("есть") : QStringLiteral("нет"),
                                      word.state));
        if (word.state)
            states.insert(m_checker->lemmaOf(word.word), *word.state);
    }
    m_keys->setRowCount(int(check.keys.size()));
    for (int row = 0; row < m_keys->rowCount(); ++row) {
        const KeyCheck &key = check.keys[row];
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
    m_highlighter->setStates(states);
}

void TextCheckWindow::openBrief()
{
    const std::optional<QString> path =
        Dialogs::openFileName(QStringLiteral("ТЗ в данных|*.json"), folders().programFile(QStringLiteral("tz")));
    if (!path)
        return;
    BriefData opened = readBriefFile(*path); // a file that is no brief is told, and the brief stays
    m_fileBrief = std::move(opened);
    m_fileBriefPath = *path;
    recheck();
}

void TextCheckWindow::useWindowsBrief()
{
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
    const QStringList lines = readDocumentLines(*path); // a damaged file is told, and the text stays
    m_text->setPlainText(lines.join(u'\n'));
    recheck();
}

void TextCheckWindow::saveReport()
{
    recheck();
    const std::optional<QString> path =
        Dialogs::saveFileName(QStringLiteral("текст|*.txt"), folders().workFile(QStringLiteral("проверка.txt")));
    if (!path)
        return;
    writeTextFile(*path, reportLines(m_check, briefName()), TextEncoding::Utf8Bom);
}
