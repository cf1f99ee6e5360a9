// The keyword import window, TForm3 ("Импорт из Буквариса или ..."): the
// keyword grid from Bukvarix, Wordstat or a CSV file, and picking keys from it.
#include "importwindow.h"
#include "ui_importwindow.h"

#include "article/article.h"
#include "error.h"
#include "keys/funcProgram.h"
#include "keys/gridmodel.h"
#include "keys/keys.h"
#include "query/searchjob.h"
#include "query/wordstat.h"
#include "seams/command.h"
#include "seams/desktop.h"
#include "seams/dialogs.h"
#include "seams/longcommand.h"
#include "settings/folders.h"
#include "settings/services.h"
#include "text/textfile.h"
#include "text/wholenumber.h"
#include "web/httpclient.h"
#include "windows/forms.h"
#include "windows/windowlook.h"

#include <QHeaderView>
#include <QScopeGuard>

TForm3::TForm3(QWidget *owner, Article &article, const SettingsWindowFace &settings)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TForm3>()), m_article(article), m_settings(settings)
{
    ui->setupUi(this);
    setWindowFont(this, 11);
    for (QWidget *label : {ui->Label1, ui->Label2}) {
        setPixelFont(label, 16);
        label->adjustSize();
    }
    for (QWidget *button : {ui->Button1, ui->Button2, ui->Button3})
        setPixelFont(button, 13);
    move(439, 185);

    QString domain = serviceSettings().value(QStringLiteral("keywords"), QStringLiteral("csv_service_domain"));
    if (domain.isEmpty())
        domain = QStringLiteral("CSV");
    setWindowTitle(QStringLiteral("Импорт из Буквариса или ") + domain);
    ui->Button3->setText(QStringLiteral("Импорт csv(") + domain + u')');
    fitCaptions(this);

    connectCommand(ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connectCommand(ui->Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connectCommand(ui->Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connectCommand(ui->Button4, &QPushButton::clicked, this, &TForm3::Button4Click);
    connectCommand(ui->Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
    // A web import's late answer would land on the table another import fills.
    disableWhileLongWork({ui->Button1, ui->Button3, ui->Button4});
    connectCommand(ui->StringGrid1, &StringGrid::cellSelected, this, &TForm3::StringGrid1SelectCell);
    // A double click anywhere on the grid, the heading row and the empty space below the rows included.
    for (QWidget *area : {ui->StringGrid1->viewport(), ui->StringGrid1->horizontalHeader()->viewport()}) {
        connectEventCommand(area, QEvent::MouseButtonDblClick, [this](QEvent *) {
            StringGrid1DblClick();
            return true;
        });
    }
    m_soundStop.setSingleShot(true);
    m_soundStop.setInterval(1000);
    connectCommand(&m_soundStop, &QTimer::timeout, this, &TForm3::stopPickSound);
    connect(&article, &Article::cleared, this, &TForm3::clearTableAndQuery);
}

TForm3::~TForm3() = default;

GridModel &TForm3::grid()
{
    return ui->StringGrid1->grid();
}

void TForm3::clearTableAndQuery()
{
    ClearShownCells(grid());
    ui->Edit1->clear();
    m_picked = false;
}

QList<std::pair<QString, int>> TForm3::keysForClusters() const
{
    const auto [keyColumn, frequencyColumn] =
        keyAndFrequencyColumns(m_article.import.ImportSource, m_settings.broadFrequency());
    const GridModel &table = ui->StringGrid1->grid();
    return m_picked ? gridKeys(table, keyColumn, frequencyColumn, strToIntDef(ui->Edit2->text(), 0))
                    : gridKeys(table, keyColumn, frequencyColumn);
}

QString TForm3::keysForClustersSource() const
{
    return m_picked ? QStringLiteral("выбранные, частотность больше %1").arg(strToIntDef(ui->Edit2->text(), 0))
                    : QStringLiteral("все ключи таблицы импорта");
}

void TForm3::Button5Click()
{
    showWindow(forms().clusters);
}

void TForm3::webImport(const KeywordTable &table, const std::function<void()> &afterLoad)
{
    const QString query = ui->Edit1->text();
    m_article.setText(ArticleText::Query, query);
    m_article.import.CurrentQuery = query;
    // What fails is shown as "Ошибка: …"; what was done before stays done.
    QString address;
    ServiceSettings services;
    const bool ready = reportingRequestErrors([&] {
        services = serviceSettings();
        const QString section = QStringLiteral("keywords");
        address =
            table.address(services.require(section, table.baseKey), query, services.require(section, table.accessKey));
    });
    if (!ready || !LongWork::instance().begin())
        return;
    // The request is a job: the windows go on while it runs, "Стоп" ends it,
    // and a quota met is waited out.
    auto *request = new ServiceRequestJob({.url = address}, services, this);
    const QString file = folders().workFile(table.fileName);
    const QChar separator = table.separator;
    const auto ended = [this, request, file, separator, afterLoad] {
        request->deleteLater();
        reportingRequestErrors([&] {
            if (!request->succeeded())
                throw Error(request->error());
            writeFileBytes(file, request->answer().body);
            LoadUtf8CsvToGrid(grid(), file, separator);
            m_picked = false; // a new table: the pick is yet to be applied to it
            afterLoad();
        });
        LongWork::instance().end();
    };
    connect(request, &Job::finished, this, ended);
    connect(request, &Job::failed, this, ended);
    request->start();
}

void TForm3::Button1Click()
{
    if (LongWork::instance().running())
        return;
    const KeywordTable bukvarix{bukvarixAddress, u"bukvarix_base"_qs, u"bukvarix_key"_qs, u"buk.csv"_qs, u';'};
    webImport(bukvarix, [this] {
        m_article.import.ImportSource = KeywordSource::Bukvarix;
        SortGridDesc(grid(), m_settings.broadFrequency() ? 3 : 4);
        FitColumnWidth(ui->StringGrid1, 0);
        ui->StringGrid1->setColumnWidth(1, 120);
        ui->StringGrid1->setColumnWidth(2, 120);
        ui->StringGrid1->setColumnWidth(3, 170);
        ui->StringGrid1->setColumnWidth(4, 120);
        grid().setCell(4, 0, QStringLiteral(" \"!Весь !мир\""));
    });
}

void TForm3::Button4Click()
{
    if (LongWork::instance().running())
        return;
    m_article.import.ImportSource = KeywordSource::Wordstat; // before anything else, even a failed request
    const auto fit = [this] {
        FitColumnWidth(ui->StringGrid1, 0);
        ui->StringGrid1->setColumnWidth(1, 60);
    };
    if (wordstatApiServes(serviceSettings()))
        return wordstatApiImport(fit);
    const KeywordTable wordstat{wordstatAddress, u"wordstat_base"_qs, u"wordstat_token"_qs, u"wordstat.csv"_qs, u','};
    webImport(wordstat, fit);
}

void TForm3::wordstatApiImport(const std::function<void()> &afterLoad)
{
    const QString query = ui->Edit1->text();
    m_article.setText(ArticleText::Query, query);
    m_article.import.CurrentQuery = query;
    if (!LongWork::instance().begin())
        return;
    auto *job = new WordstatJob(query, ui->numPhrasesBox->value(), serviceSettings(), this);
    const auto ended = [this, job, afterLoad] {
        job->deleteLater();
        reportingRequestErrors([&] {
            if (!job->succeeded()) {
                if (job->exception())
                    std::rethrow_exception(job->exception());
                throw Error(job->error());
            }
            // The same file the Wordstat script gives, so the grid loads it as it loads that one.
            const QString file = folders().workFile(QStringLiteral("wordstat.csv"));
            writeFileBytes(file, wordstatGridCsv(job->phrases()));
            LoadUtf8CsvToGrid(grid(), file, u',');
            m_picked = false;
            afterLoad();
        });
        LongWork::instance().end();
    };
    connect(job, &Job::finished, this, ended);
    connect(job, &Job::failed, this, ended);
    job->start();
}

void TForm3::Button3Click()
{
    // A web import's late answer would land on the CSV table.
    runLongCommand([this] {
        ClearShownCells(grid());
        m_picked = false;
        const std::optional<QString> file =
            Dialogs::openFileName(QStringLiteral("файл импорта|*.csv"), folders().workDir);
        if (file)
            LoadCsvToGrid(grid(), *file, u';', QStringLiteral("\""));
        else
            Dialogs::showMessage(QStringLiteral("Открытие файла остановлено"));
        m_article.import.ImportSource = KeywordSource::CsvFile;
        m_article.import.CurrentQuery = grid().cell(1, 1);
        FitColumnWidth(ui->StringGrid1, 1);
    });
}

void TForm3::Button2Click()
{
    const auto [keyColumn, frequencyColumn] =
        keyAndFrequencyColumns(m_article.import.ImportSource, m_settings.broadFrequency());
    QStringList added;
    const auto append = qScopeGuard([&] { m_article.appendLines(ArticleText::Keys, added); });
    m_picked = true;
    pickKeys(
        grid(), keyColumn, frequencyColumn, [this] { return ui->Edit2->text(); }, m_article.lines(ArticleText::Keys),
        added);
}

void TForm3::StringGrid1SelectCell(int column, int row)
{
    m_article.import.SelectedCell = grid().cell(column, row);
}

void TForm3::stopPickSound()
{
    Desktop::instance().stopSound();
}

void TForm3::StringGrid1DblClick()
{
    m_article.appendLines(ArticleText::Plan, {planLineFromCell(m_article.import.SelectedCell)});
    Desktop::instance().playSound(folders().workFile(QStringLiteral("Sound.wav")));
    m_soundStop.start(); // the sound is heard for one second at most; the windows keep responding
}
