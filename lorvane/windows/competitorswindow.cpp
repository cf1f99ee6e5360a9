#include "competitorswindow.h"
#include "ui_competitorswindow.h"

#include "command.h"
#include "dialogs.h"
#include "forms.h"
#include "settings/folders.h"
#include "text/csv.h"
#include "text/textfile.h"
#include "text/wholenumber.h"
#include "windowlook.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

namespace {

QTableWidgetItem *textItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

// A cell that sorts as a number.
QTableWidgetItem *numberItem(qint64 value)
{
    auto *item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A page's size: "нет текста" for a page without a main text, sorted as 0.
class SizeItem : public QTableWidgetItem {
public:
    explicit SizeItem(qint64 characters)
    {
        setData(Qt::UserRole, characters);
        setText(characters > 0 ? QString::number(characters) : QStringLiteral("нет текста"));
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem &other) const override
    {
        return data(Qt::UserRole).toLongLong() < other.data(Qt::UserRole).toLongLong();
    }
};

} // namespace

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

CompetitorsWindow::CompetitorsWindow(QWidget *owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::CompetitorsWindow>())
{
    ui->setupUi(this);
    setWindowFont(this, 14);
    for (QTableWidget *table : {ui->pagesTable, ui->wordsTable}) {
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table->verticalHeader()->hide();
        connectEventCommand(table, QEvent::KeyPress, [this, table](QEvent *event) {
            if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
                return false;
            copyRows(table);
            return true;
        });
    }
    ui->pagesTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->wordsTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connectCommand(ui->takeSizeButton, &QPushButton::clicked, this, &CompetitorsWindow::takeSize);
    connectCommand(ui->saveCsvButton, &QPushButton::clicked, this, &CompetitorsWindow::saveCsv);
    showPages();
}

CompetitorsWindow::~CompetitorsWindow() = default;

void CompetitorsWindow::setAnalysis(const CompetitorAnalysis &analysis)
{
    m_analysis = analysis;
    showPages();
}

void CompetitorsWindow::showEvent(QShowEvent *event)
{
    refresh(); // the word list may have changed since
    QWidget::showEvent(event);
}

void CompetitorsWindow::showPages()
{
    QTableWidget *table = ui->pagesTable;
    table->setSortingEnabled(false);
    table->setRowCount(int(m_analysis.pages.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const PageFigures &page = m_analysis.pages[row];
        table->setItem(row, 0, textItem(page.url));
        table->setItem(row, 1, new SizeItem(page.characters));
        table->setItem(row, 2, numberItem(page.words));
        table->setItem(row, 3, numberItem(page.h2));
        table->setItem(row, 4, numberItem(page.h3));
    }
    table->setSortingEnabled(true);
    ui->failuresLabel->setText(m_analysis.failures.isEmpty()
                                   ? QString()
                                   : QStringLiteral("Не прочитаны: ") + m_analysis.failures.join(QStringLiteral("; ")));
    ui->failuresLabel->setVisible(!m_analysis.failures.isEmpty());

    const SizeSummary summary = sizeSummary(m_analysis);
    if (summary.pages == 0) {
        ui->summaryLabel->setText(m_analysis.notDone.isEmpty() ? QStringLiteral("Нет страниц для анализа")
                                                               : m_analysis.notDone);
        ui->takeSizeButton->hide();
        ui->sizesChart->hide();
    } else {
        const qsizetype withoutText = m_analysis.pages.size() - summary.pages;
        ui->summaryLabel->setText(QStringLiteral("Медиана: %1 знаков без пробелов (от %2 до %3), страниц: %4%5")
                                      .arg(summary.median)
                                      .arg(summary.smallest)
                                      .arg(summary.largest)
                                      .arg(summary.pages)
                                      .arg(withoutText > 0 ? QStringLiteral(", без текста: %1").arg(withoutText)
                                                           : QString()));
        ui->takeSizeButton->setText(QStringLiteral("Взять размер %1").arg(summary.suggested));
        ui->takeSizeButton->show();
        showSizesChart(summary);
    }
    refresh();
}

void CompetitorsWindow::refresh()
{
    const QString sizeText = forms().form2 ? forms().form2->textSize() : QString();
    const qint64 size = strToIntDef(sizeText, 0);
    const QStringList words = forms().form1 && !m_analysis.pages.isEmpty() ? forms().form1->wordList() : QStringList();
    const QList<WordUse> uses = wordUse(m_analysis, words, size);
    const int pages = pagesWithText(m_analysis);
    QTableWidget *table = ui->wordsTable;
    table->setRowCount(int(uses.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const WordUse &use = uses[row];
        table->setItem(row, 0, textItem(use.word));
        table->setItem(row, 1, textItem(QStringLiteral("%1 из %2").arg(use.pagesWith).arg(pages)));
        table->setItem(row, 2, textItem(russianDecimal(use.medianDensity * 1000)));
        table->item(row, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 3, numberItem(use.recommended(size)));
    }
}

void CompetitorsWindow::showSizesChart(const SizeSummary &summary)
{
    // The pages in the order of the results, the median and the suggested size across them.
    auto *chart = new QChart;
    auto *sizes = new QBarSet(QStringLiteral("знаков без пробелов"));
    QStringList places;
    for (qsizetype i = 0; i < m_analysis.pages.size(); ++i) {
        *sizes << double(m_analysis.pages[i].characters);
        places << QString::number(i + 1);
    }
    auto *bars = new QBarSeries;
    bars->append(sizes);
    chart->addSeries(bars);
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
    sizeAxis->setRange(0, double(std::max(summary.largest, summary.suggested)) * 1.1);
    sizeAxis->applyNiceNumbers();
    sizeAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(placeAxis, Qt::AlignBottom);
    chart->addAxis(sizeAxis, Qt::AlignLeft);
    for (QAbstractSeries *series : std::initializer_list<QAbstractSeries *>{bars, median, suggested}) {
        series->attachAxis(placeAxis);
        series->attachAxis(sizeAxis);
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    QChart *old = ui->sizesChart->chart();
    ui->sizesChart->setChart(chart);
    delete old;
    ui->sizesChart->setRenderHint(QPainter::Antialiasing);
    ui->sizesChart->show();
}

void CompetitorsWindow::takeSize()
{
    forms().form2->setTextSize(QString::number(sizeSummary(m_analysis).suggested));
}

void CompetitorsWindow::copyRows(const QTableWidget *table)
{
    QList<int> rows;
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
    QStringList lines = csvLines(ui->pagesTable);
    for (const QString &failure : m_analysis.failures)
        lines << csvCell(QStringLiteral("не прочитана: ") + failure);
    lines << QString() << csvLines(ui->wordsTable);
    writeTextFile(*path, lines, TextEncoding::Utf8Bom);
}
