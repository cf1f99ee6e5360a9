/*
 * Shows the article's analysis of competing pages as four tables, a summary and a chart, and
 * carries choices back into the article. A changed analysis runs showPages, which rebuilds
 * everything; a changed text size, or showing the window, runs only refresh, for the word and term
 * tables. Ticking a page, adding terms and taking the size write to the article, not to the
 * tables. The tables are refilled from code while their own signals drive commands, so the fills
 * of the two tables with check boxes block those signals. Copying and the CSV read the cells as
 * shown.
 */
#include "competitorswindow.h"
#include "ui_competitorswindow.h"

#include "article/article.h"
#include "query/terms.h"
#include "seams/command.h"
#include "seams/dialogs.h"
#include "seams/longcommand.h"
#include "settings/folders.h"
#include "text/csv.h"
#include "text/textfile.h"
#include "text/textlist.h"
#include "text/wholenumber.h"
#include "windows/windowlook.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QValueAxis>

namespace {

// The itemChanged handler and showPages share this number; a change in another column of the pages
// table is ignored.
constexpr int usedColumn = 6; // of the pages table: "Учитывать", with the reason beside

QTableWidgetItem *textItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

// A cell that sorts as a number.
QTableWidgetItem *numberItem(qint64 value)
{
    auto *item = new QTableWidgetItem;
    // Stored as a number, not as text: the table then puts 9 before 10, where texts would put "10"
    // first.
    item->setData(Qt::DisplayRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A cell that shows a text and sorts by a number: "нет текста" as 0, "8 из 10" as 8.
class SortedItem : public QTableWidgetItem {
public:
    SortedItem(const QString &text, double key)
    {
        setData(Qt::UserRole, key);
        setText(text);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Compares the hidden keys only. An item without one would count as 0, so a column sorted this
    // way should hold SortedItem cells throughout.
    bool operator<(const QTableWidgetItem &other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

// A page's size: "нет текста" for a page without a main text.
QTableWidgetItem *sizeItem(qint64 characters)
{
    return new SortedItem(characters > 0 ? QString::number(characters) : QStringLiteral("нет текста"),
                          double(characters));
}

// A page's label, whole in its tool tip: a title may run to thousands of characters.
QTableWidgetItem *labelItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

// What the pages' titles, or descriptions, are like, in a line.
QString labelLine(const QString &name, const LabelSummary &summary, qsizetype pages)
{
    if (summary.pages == 0)
        return QStringLiteral("%1: нет ни у одной страницы").arg(name);
    QString line = QStringLiteral("%1: медиана длины %2 знаков (есть у %3 из %4 страниц)")
                       .arg(name)
                       .arg(summary.median)
                       .arg(summary.pages)
                       .arg(pages);
    if (!summary.words.isEmpty())
        line += QStringLiteral(", слова хотя бы в половине: ") + summary.words.join(QStringLiteral(", "));
    return line;
}

} // namespace

// Takes the rows in the order shown, so a table the user has sorted is saved sorted. Each column
// needs a header item; a missing cell becomes an empty field, which keeps the later fields in
// their columns. Only texts are written: a check box leaves no trace, apart from what the text
// beside it says.
QStringList csvLines(const QTableWidget *table)
{
    QStringList lines;
    QStringList heading;
    for (int column = 0; column < table->columnCount(); ++column)
        heading << csvCell(table->horizontalHeaderItem(column)->text());
    lines << heading.join(u';');
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << csvCell(table->item(row, column) ? table->item(row, column)->text() : QString());
        lines << cells.join(u';');
    }
    return lines;
}

CompetitorsWindow::CompetitorsWindow(QWidget *owner, Article &article)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::CompetitorsWindow>()), m_article(article)
{
    ui->setupUi(this);
    setWindowFont(this, 14);
    for (QTableWidget *table : {ui->pagesTable, ui->wordsTable, ui->termsTable, ui->metaTable}) {
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table->verticalHeader()->hide();
        // The answer is true only for the copy shortcut, which copyRows has then dealt with; other
        // keys are answered with false. The cast holds because the handler is asked for KeyPress
        // events alone.
        connectEventCommand(table, QEvent::KeyPress, [this, table](QEvent *event) {
            if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
                return false;
            copyRows(table);
            return true;
        });
    }
    // After the loop, which sets one mode for all the columns and would undo this.
    ui->pagesTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // "Учитывать": a page's check box says whether the figures count it; all of them follow at once.
    connect(ui->pagesTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // The page is found by the index kept in the cell, not by the row, because sorting moves
        // rows: page 0 may well stand in row 5.
        if (item->column() == usedColumn)
            m_article.setPageUsed(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });
    ui->wordsTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->termsTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The labels elide; the address and the h1 keep a width of their own.
    QHeaderView *labels = ui->metaTable->horizontalHeader();
    // Replaces the loop's fit to contents, under which the widths set below would not hold. The
    // two label columns then share the space that is left.
    labels->setSectionResizeMode(QHeaderView::Interactive);
    labels->setSectionResizeMode(1, QHeaderView::Stretch);
    labels->setSectionResizeMode(2, QHeaderView::Stretch);
    labels->resizeSection(0, 200);
    labels->resizeSection(3, 150);
    // The whole table is asked, not just the changed cell: unticking one term must leave the
    // button enabled while another is ticked.
    connect(ui->termsTable, &QTableWidget::itemChanged, this,
            [this] { ui->addTermsButton->setEnabled(!checkedTerms().isEmpty()); });
    connectCommand(ui->addTermsButton, &QPushButton::clicked, this, &CompetitorsWindow::addTerms);
    connectCommand(ui->takeSizeButton, &QPushButton::clicked, this, &CompetitorsWindow::takeSize);
    connectCommand(ui->saveCsvButton, &QPushButton::clicked, this, &CompetitorsWindow::saveCsv);
    connect(&article, &Article::analysisChanged, this, [this] { runCommand([this] { showPages(); }); });
    // The words table recommends counts for the size now chosen.
    connect(&article, &Article::textChanged, this, [this](ArticleText changed) {
        if (changed == ArticleText::TextSize)
            runCommand([this] { refresh(); });
    });
    // The article may already hold an analysis, and no signal will come for it.
    showPages();
}

// Defined here because std::unique_ptr can destroy the Ui object only where its type is complete,
// and ui_competitorswindow.h is included in this file.
CompetitorsWindow::~CompetitorsWindow() = default;

void CompetitorsWindow::showEvent(QShowEvent *event)
{
    // Of the article's texts only the size is listened to, so changes to the word list, the query
    // or the key phrases made elsewhere are caught up with here.
    refresh(); // the word list may have changed since
    QWidget::showEvent(event);
}

void CompetitorsWindow::showPages()
{
    QTableWidget *table = ui->pagesTable;
    // Putting an item into the table emits itemChanged; unblocked, filling the check box column
    // would call setPageUsed for page after page.
    const QSignalBlocker quiet(table);
    // With sorting on, a row could move as soon as its sort column is filled, and the remaining
    // cells would land in another page's row. Switching it on again after the loop sorts the full
    // rows.
    table->setSortingEnabled(false);
    table->setRowCount(int(m_article.analysis().pages.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const PageFigures &page = m_article.analysis().pages[row];
        table->setItem(row, 0, numberItem(page.place));
        table->setItem(row, 1, textItem(page.url));
        table->setItem(row, 2, sizeItem(page.characters));
        table->setItem(row, 3, numberItem(page.words));
        table->setItem(row, 4, numberItem(page.h2));
        table->setItem(row, 5, numberItem(page.h3));
        // The reason stays beside a page counted again; a page left out without one says so.
        auto *used = textItem(!page.used && page.reason.isEmpty() ? QStringLiteral("не учитывается") : page.reason);
        used->setFlags(used->flags() | Qt::ItemIsUserCheckable);
        used->setCheckState(page.used ? Qt::Checked : Qt::Unchecked);
        // During the fill the row is still the page's index in the analysis; it is kept here for
        // the time after sorting.
        used->setData(Qt::UserRole, row);
        table->setItem(row, usedColumn, used);
    }
    table->setSortingEnabled(true);
    QStringList notes;
    if (!m_article.analysis().failures.isEmpty())
        notes << QStringLiteral("Не прочитаны: ") + m_article.analysis().failures.join(QStringLiteral("; "));
    QStringList cut;
    for (const PageFigures &page : std::as_const(m_article.analysis().pages)) {
        if (page.cut)
            cut << page.url;
    }
    if (!cut.isEmpty())
        notes << QStringLiteral("Прочитаны не целиком (%1): ").arg(pageCutNote) + cut.join(QStringLiteral("; "));
    ui->failuresLabel->setText(notes.join(u'\n'));
    ui->failuresLabel->setVisible(!notes.isEmpty());

    const SizeSummary summary = sizeSummary(m_article.analysis());
    // No page to take a size from: the analysis's own explanation is shown if it has one. The
    // button and the chart are hidden, as they would still show the figures of an earlier
    // analysis.
    if (summary.pages == 0) {
        ui->summaryLabel->setText(m_article.analysis().notDone.isEmpty() ? QStringLiteral("Нет страниц для анализа")
                                                                         : m_article.analysis().notDone);
        ui->takeSizeButton->hide();
        ui->sizesChart->hide();
    } else {
        const QList<PageFigures> &pages = m_article.analysis().pages;
        // Counts only pages in use, so that a page left out is not named both here and in the next
        // count.
        const auto withoutText = std::count_if(pages.cbegin(), pages.cend(),
                                               [](const PageFigures &page) { return page.used && !page.hasText(); });
        const auto left =
            std::count_if(pages.cbegin(), pages.cend(), [](const PageFigures &page) { return !page.used; });
        // The last two parts appear only when above zero, as in "Медиана: 6200 знаков без пробелов
        // (от 3100 до 9800), страниц: 7, без текста: 1".
        ui->summaryLabel->setText(
            QStringLiteral("Медиана: %1 знаков без пробелов (от %2 до %3), страниц: %4%5%6")
                .arg(summary.median)
                .arg(summary.smallest)
                .arg(summary.largest)
                .arg(summary.pages)
                .arg(withoutText > 0 ? QStringLiteral(", без текста: %1").arg(withoutText) : QString(),
                     left > 0 ? QStringLiteral(", не учитываются: %1").arg(left) : QString()));
        ui->takeSizeButton->setText(QStringLiteral("Взять размер %1").arg(summary.suggested));
        ui->takeSizeButton->show();
        showSizesChart(summary);
    }
    // Both run even when there is nothing to count, so that the other tables do not keep rows of
    // the previous analysis.
    showLabels();
    refresh();
}

void CompetitorsWindow::showLabels()
{
    QTableWidget *table = ui->metaTable;
    table->setRowCount(int(m_article.analysis().pages.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const PageFigures &page = m_article.analysis().pages[row];
        table->setItem(row, 0, labelItem(page.url));
        table->setItem(row, 1, labelItem(page.title));
        table->setItem(row, 2, labelItem(page.description));
        table->setItem(row, 3, labelItem(page.h1));
    }
    const PagesLabels labels = pagesLabels(m_article.analysis());
    const qsizetype pages = m_article.analysis().pages.size();
    // One line for titles and one for descriptions; saveCsv splits the text at the line break
    // again.
    ui->metaSummary->setText(pages == 0 ? QString()
                                        : labelLine(QStringLiteral("Title"), labels.title, pages) + u'\n'
                                              + labelLine(QStringLiteral("Description"), labels.description, pages));
}

void CompetitorsWindow::refresh()
{
    // A size that is empty or not a number becomes 0.
    const qint64 size = strToIntDef(m_article.text(ArticleText::TextSize), 0);
    // Without pages the word list is left out, so the table does not list words with nothing to
    // compare them with.
    const QStringList words =
        m_article.analysis().pages.isEmpty() ? QStringList() : m_article.lines(ArticleText::WordList);
    showWordUse(words, size);
    showTerms(words, size);
}

void CompetitorsWindow::showWordUse(const QStringList &wordList, qint64 size)
{
    const QList<WordUse> uses = wordUse(m_article.analysis(), wordList, size);
    const int pages = countedPages(m_article.analysis());
    QTableWidget *table = ui->wordsTable;
    table->setRowCount(int(uses.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const WordUse &use = uses[row];
        table->setItem(row, 0, textItem(use.word));
        table->setItem(row, 1, textItem(QStringLiteral("%1 из %2").arg(use.pagesWith).arg(pages)));
        // The density is a share of one: 0.0125 becomes 12.5 in a thousand.
        table->setItem(row, 2, textItem(russianDecimal(use.medianDensity * 1000)));
        table->item(row, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 3, numberItem(use.recommended(size)));
    }
}

void CompetitorsWindow::showTerms(const QStringList &wordList, qint64 size)
{
    // Read before the rows are replaced, since the table itself is the only place the checks are
    // kept. A term no longer suggested loses its check.
    const QStringList checked = checkedTerms(); // a check stays while its term is suggested
    const QList<Term> terms =
        topTerms(m_article.analysis(), wordList,
                 QStringList{m_article.text(ArticleText::Query)} + m_article.lines(ArticleText::KeyPhrases));
    const int pages = countedPages(m_article.analysis());
    QTableWidget *table = ui->termsTable;
    // Otherwise the itemChanged handler would go through the whole table for each cell set. The
    // button it looks after is updated once, at the end.
    const QSignalBlocker quiet(table);
    table->setSortingEnabled(false);
    table->setRowCount(int(terms.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const Term &term = terms[row];
        auto *name = textItem(term.term);
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(checked.contains(term.term) ? Qt::Checked : Qt::Unchecked);
        table->setItem(row, 0, name);
        // Sorted by the count itself: as texts, "10 из 12" would come before "9 из 12".
        table->setItem(row, 1, new SortedItem(QStringLiteral("%1 из %2").arg(term.pages).arg(pages), term.pages));
        table->setItem(row, 2, numberItem(term.inTitle));
        table->setItem(row, 3, numberItem(term.inH1));
        table->setItem(row, 4, numberItem(term.inHeadings));
        table->setItem(row, 5, new SortedItem(russianDecimal(term.per1000), term.per1000));
        const qint64 recommended = term.recommended(size);
        const CountRange range = countRange(recommended);
        // The range is added only from 1 up; a recommended 0 stands alone. Sorting goes by the
        // recommended count, whatever the range.
        table->setItem(row, 6,
                       new SortedItem(recommended >= 1
                                          ? QStringLiteral("%1 (%2–%3)").arg(recommended).arg(range.min).arg(range.max)
                                          : QString::number(recommended),
                                      double(recommended)));
    }
    table->setSortingEnabled(true);
    ui->addTermsButton->setEnabled(!checkedTerms().isEmpty());
}

// Gives the terms in the order the rows are shown, so after sorting addTerms appends them in that
// order. The test for a missing item covers a row that has not been filled.
QStringList CompetitorsWindow::checkedTerms() const
{
    QStringList terms;
    for (int row = 0; row < ui->termsTable->rowCount(); ++row) {
        const QTableWidgetItem *item = ui->termsTable->item(row, 0);
        if (item && item->checkState() == Qt::Checked)
            terms << item->text();
    }
    return terms;
}

void CompetitorsWindow::addTerms()
{
    if (LongWork::instance().running())
        return; // a running command is about to write the word list
    QStringList list = m_article.lines(ArticleText::WordList);
    // A sorted copy for the lookup only. The list itself keeps the user's order, with new terms at
    // its end: "б, а" plus a ticked "в" gives "б, а, в".
    const TextList present = TextList::sortedUnique(list);
    for (const QString &term : checkedTerms()) {
        if (!present.contains(term))
            list << term;
    }
    m_article.setLines(ArticleText::WordList, list);
    // Needed here because the textChanged handler reacts to the text size alone, while these
    // tables depend on the word list.
    refresh();
}

void CompetitorsWindow::showSizesChart(const SizeSummary &summary)
{
    // The pages in the order of the results, the median and the suggested size across them.
    auto *chart = new QChart;
    // A page the figures do not count stands apart in colour: one of the two sets is 0 at each place.
    auto *sizes = new QBarSet(QStringLiteral("знаков без пробелов"));
    // Grey, and stacked on the other set. As one of the two is 0 at each place, the height of the
    // stack is the page's own size.
    auto *left = new QBarSet(QStringLiteral("не учитывается"));
    left->setColor(QColor(0xB0, 0xB0, 0xB0));
    QStringList places;
    for (const PageFigures &page : m_article.analysis().pages) {
        *sizes << (page.used ? double(page.characters) : 0.0);
        *left << (page.used ? 0.0 : double(page.characters));
        places << QString::number(page.place);
    }
    auto *bars = new QStackedBarSeries;
    bars->append(sizes);
    // The series owns the sets appended to it. An empty grey set is kept out, so the legend has no
    // entry for it, and must then be deleted by hand.
    if (left->sum() > 0)
        bars->append(left);
    else
        delete left;
    chart->addSeries(bars);
    // Draws a level line over the full width of the bars. They are centred on 0, 1, 2 and so on,
    // so for 10 pages the line runs from -0.5 to 9.5. The value goes into the name and so into the
    // legend.
    const auto across = [&](const QString &name, qint64 value, Qt::PenStyle style) {
        auto *line = new QLineSeries;
        line->setName(QStringLiteral("%1: %2").arg(name).arg(value));
        line->append(-0.5, double(value));
        line->append(double(places.size()) - 0.5, double(value));
        line->setPen(QPen(style == Qt::SolidLine ? QColor(0xC0, 0x39, 0x2B) : QColor(0x1E, 0x84, 0x49), 2, style));
        chart->addSeries(line);
        return line;
    };
    QLineSeries *median = across(QStringLiteral("медиана"), summary.median, Qt::SolidLine);
    QLineSeries *suggested = across(QStringLiteral("предлагаемый размер"), summary.suggested, Qt::DashLine);

    auto *placeAxis = new QBarCategoryAxis;
    placeAxis->append(places);
    placeAxis->setTitleText(QStringLiteral("место в выдаче"));
    auto *sizeAxis = new QValueAxis;
    // The pages left out are drawn as well, so their sizes and the suggested one must fit too, not
    // just the summary's largest.
    qint64 largest = std::max(summary.largest, summary.suggested);
    for (const PageFigures &page : m_article.analysis().pages)
        largest = std::max(largest, page.characters);
    // A tenth more than the tallest value: 10000 gives 11000, which applyNiceNumbers may then
    // round.
    sizeAxis->setRange(0, double(largest) * 1.1);
    sizeAxis->applyNiceNumbers();
    sizeAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(placeAxis, Qt::AlignBottom);
    chart->addAxis(sizeAxis, Qt::AlignLeft);
    // A series can be attached only to axes its chart already has, so this comes after addSeries
    // and addAxis. Shared axes put the lines and the bars on one scale.
    for (QAbstractSeries *series : std::initializer_list<QAbstractSeries *>{bars, median, suggested}) {
        series->attachAxis(placeAxis);
        series->attachAxis(sizeAxis);
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The view hands its previous chart back to the caller when a new one is set, so the old one
    // is deleted here, once it is out of the view.
    QChart *old = ui->sizesChart->chart();
    ui->sizesChart->setChart(chart);
    delete old;
    ui->sizesChart->setRenderHint(QPainter::Antialiasing);
    ui->sizesChart->show();
}

void CompetitorsWindow::takeSize()
{
    // Worked out again from the current analysis, by the same sizeSummary call that gave the
    // button its figure. The recommended counts follow through the textChanged handler.
    m_article.setText(ArticleText::TextSize, QString::number(sizeSummary(m_article.analysis()).suggested));
}

void CompetitorsWindow::copyRows(const QTableWidget *table)
{
    QList<int> rows;
    // Covers rows selected across all their columns. They come in no promised order, so they are
    // sorted to match the table on screen. Tabs between cells and a line for each row let the text
    // be pasted into a spreadsheet.
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const int row : rows) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        lines << cells.join(u'\t');
    }
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

void CompetitorsWindow::saveCsv()
{
    const std::optional<QString> path =
        Dialogs::saveFileName(QStringLiteral("CSV|*.csv"), folders().workFile(QStringLiteral("konkurenty.csv")));
    if (!path)
        return;
    // Of the "Учитывать" column only the text gets into the file: a page counted again still
    // carries its reason there, and one left out without a reason reads "не учитывается".
    QStringList lines = csvLines(ui->pagesTable);
    for (const QString &failure : m_article.analysis().failures)
        lines << csvCell(QStringLiteral("не прочитана: ") + failure);
    // An empty line parts each table from the one before, as their columns differ.
    lines << QString() << csvLines(ui->wordsTable);
    lines << QString() << csvLines(ui->termsTable);
    lines << QString() << csvLines(ui->metaTable);
    // An empty summary adds no line, because empty parts are skipped.
    for (const QString &line : ui->metaSummary->text().split(u'\n', Qt::SkipEmptyParts))
        lines << csvCell(line);
    writeTextFile(*path, lines, TextEncoding::Utf8Bom);
}
