#include "Unit3.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "command.h"
#include "desktop.h"
#include "dialogs.h"
#include "error.h"
#include "folders.h"
#include "forms.h"
#include "windowfont.h"
#include "funcProgram.h"
#include "httpclient.h"
#include "kodirovka.h"
#include "longcommand.h"
#include "memolines.h"
#include "programvalues.h"
#include "services.h"
#include "textfile.h"
#include "wholenumber.h"

#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSet>

namespace {

const QByteArray keywordsAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray keywordsUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                     "Chrome/102.0.0.0 Safari/537.36";

// Fetches a keyword table and saves its body byte for byte in the working folder.
QString downloadTable(const QString &address, const char *fileName)
{
    const HttpAnswer answer = httpGet({address, keywordsAccept, keywordsUserAgent, true, 0});
    const QString path = folders().workFile(QString::fromLatin1(fileName));
    writeFileBytes(path, answer.body);
    return path;
}

// Runs a web import; what fails is shown as "Ошибка: " + message and what was done stays.
void reportingErrors(const std::function<void()> &steps)
{
    try {
        steps();
    } catch (const Error &error) {
        Dialogs::showMessage(QStringLiteral("Ошибка: ") + error.message());
    }
}

QString keywordsSetting(const char *key)
{
    return requireServiceSetting(QStringLiteral("keywords"), QString::fromLatin1(key));
}

} // namespace

TForm3::TForm3(QWidget *owner) : QWidget(owner, Qt::Window)
{
    ui.setupUi(this);
    setWindowFont(this, 11);
    for (QWidget *label : {ui.Label1, ui.Label2}) {
        setPixelFont(label, 16);
        label->adjustSize();
    }
    for (QWidget *button : {ui.Button1, ui.Button2, ui.Button3})
        setPixelFont(button, 13);
    move(439, 185);

    QString domain = serviceSetting(QStringLiteral("keywords"), QStringLiteral("csv_service_domain"));
    if (domain.isEmpty())
        domain = QStringLiteral("CSV");
    setWindowTitle(QStringLiteral("Импорт из Буквариса или ") + domain);
    ui.Button3->setText(QStringLiteral("Импорт csv(") + domain + u')');
    fitCaptions(this);

    connectCommand(ui.Button1, this, &TForm3::Button1Click);
    connectCommand(ui.Button2, this, &TForm3::Button2Click);
    connectCommand(ui.Button3, this, &TForm3::Button3Click);
    connectCommand(ui.Button4, this, &TForm3::Button4Click);
    connect(ui.StringGrid1, &StringGrid::cellSelected, this, &TForm3::StringGrid1SelectCell);
    ui.StringGrid1->viewport()->installEventFilter(this);
    ui.StringGrid1->horizontalHeader()->viewport()->installEventFilter(this);
    m_soundStop.setSingleShot(true);
    m_soundStop.setInterval(1000);
    connect(&m_soundStop, &QTimer::timeout, this, [] { Desktop::instance().stopSound(); });
}

bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        runCommand([this] { StringGrid1DblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm3::Button1Click()
{
    if (LongCommand::running())
        return;
    LongCommand busy;
    const QString query = ui.Edit1->text();
    forms().form2->ui.Edit1->setText(query);
    CurrentQuery = query;
    reportingErrors([&] {
        const QString address = keywordsSetting("bukvarix_base") + QStringLiteral("/v1/keywords/?q=")
            + UrlEncode(query.toUtf8()) + QStringLiteral("&api_key=") + keywordsSetting("bukvarix_key")
            + QStringLiteral("&num=250&format=csv");
        LoadUtf8CsvToGrid(grid(), downloadTable(address, "buk.csv"), u';');
        ImportSource = 1;
        SortGridDesc(grid(), forms().form5->ui.CheckBox1->isChecked() ? 3 : 4);
        FitColumnWidth(ui.StringGrid1, 0);
        ui.StringGrid1->setColumnWidth(1, 120);
        ui.StringGrid1->setColumnWidth(2, 120);
        ui.StringGrid1->setColumnWidth(3, 170);
        ui.StringGrid1->setColumnWidth(4, 120);
        grid().setCell(4, 0, QStringLiteral(" \"!Весь !мир\""));
    });
}

void TForm3::Button4Click()
{
    if (LongCommand::running())
        return;
    LongCommand busy;
    ImportSource = 2;
    const QString query = ui.Edit1->text();
    forms().form2->ui.Edit1->setText(query);
    CurrentQuery = query;
    reportingErrors([&] {
        const QString address = keywordsSetting("wordstat_base") + QStringLiteral("/soft/wordstat.php?words=")
            + UrlEncode(query.toUtf8()) + QStringLiteral("&region=225&dostup=free&token=")
            + keywordsSetting("wordstat_token");
        LoadUtf8CsvToGrid(grid(), downloadTable(address, "wordstat.csv"), u',');
        FitColumnWidth(ui.StringGrid1, 0);
        ui.StringGrid1->setColumnWidth(1, 60);
    });
}

void TForm3::Button3Click()
{
    if (LongCommand::running())
        return; // a web import's late answer would land on the CSV table
    LongCommand busy;
    ClearShownCells(grid());
    const std::optional<QString> file =
        Dialogs::openFileName(QStringLiteral("файл импорта|*.csv"), folders().workDir);
    if (file)
        LoadCsvToGrid(grid(), *file, u';', QStringLiteral("\""));
    else
        Dialogs::showMessage(QStringLiteral("Открытие файла остановлено"));
    ImportSource = 0;
    CurrentQuery = grid().cell(1, 1);
    FitColumnWidth(ui.StringGrid1, 1);
}

std::pair<int, int> keyAndFrequencyColumns(int importSource, bool broadFrequency)
{
    switch (importSource) {
    case 1:
        return {0, broadFrequency ? 3 : 4};
    case 2:
        return {0, 1};
    default:
        return {1, 2};
    }
}

void pickKeys(const GridModel &grid, int keyColumn, int frequencyColumn, const std::function<QString()> &threshold,
              const QStringList &existing, QStringList &added)
{
    // The duplicate test is exact and case-sensitive: a hash set gives the
    // same answer as comparing with every line, without the quadratic cost.
    QSet<QString> present(existing.cbegin(), existing.cend());
    for (int row = 1; row < grid.rowCountTotal(); ++row) {
        const int frequency = strToInt(grid.cell(frequencyColumn, row));
        if (frequency <= strToInt(threshold()))
            continue;
        const QString key = grid.cell(keyColumn, row);
        if (!present.contains(key)) {
            present.insert(key);
            added << key;
        }
    }
}

void TForm3::Button2Click()
{
    const auto [keyColumn, frequencyColumn] =
        keyAndFrequencyColumns(ImportSource, forms().form5->ui.CheckBox1->isChecked());
    QPlainTextEdit *keys = forms().form1->ui.Memo1;
    QStringList added;
    const auto append = qScopeGuard([&] {
        if (!added.isEmpty())
            appendMemoLines(keys, added);
    });
    pickKeys(grid(), keyColumn, frequencyColumn, [this] { return ui.Edit2->text(); }, memoLines(keys), added);
}

void TForm3::StringGrid1SelectCell(int column, int row)
{
    SelectedCell = grid().cell(column, row);
}

QString planLineFromCell(const QString &cell)
{
    QString line = QString(cell).remove(u'"');
    if (!line.isEmpty())
        line.replace(0, 1, QLocale(QLocale::Russian).toUpper(line.left(1)));
    return line;
}

void TForm3::StringGrid1DblClick()
{
    appendMemoLines(forms().form2->ui.Memo2, {planLineFromCell(SelectedCell)});
    Desktop::instance().playSound(folders().workFile(QStringLiteral("Sound.wav")));
    m_soundStop.start(); // the sound is heard for one second at most; the windows keep responding
}
