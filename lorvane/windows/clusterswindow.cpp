/*
 * Collects search results for the import window's keys and groups the keys by them. collect checks
 * the settings, opens the result cache and takes the program-wide long work; the keys then pass
 * through the deferred search first or go straight to the ordinary job, and either path ends by
 * closing the cache, restoring the buttons and ending the long work. cluster only reads stored
 * results and fills m_clusters. The tree, the CSV and the hand-over to the article all work from
 * that list, so the tree's rows must keep its order.
 */
#include "clusterswindow.h"

#include "article/article.h"
#include "keys/serpcache.h"
#include "query/deferredsearch.h"
#include "query/querypipeline.h"
#include "seams/command.h"
#include "seams/dialogs.h"
#include "seams/longcommand.h"
#include "settings/folders.h"
#include "settings/programsettings.h"
#include "settings/services.h"
#include "stopping.h"
#include "text/textfile.h"
#include "windows/faces.h"
#include "windows/windowlook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Minutes are not carried into hours, and seconds keep two digits: 95 gives "1:35", 3700 gives
// "61:40".
QString duration(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The article and both faces are kept by reference and must outlive the window. The controls are
// made without a parent; they get one when their layouts are set on the window.
ClustersWindow::ClustersWindow(QWidget *owner, Article &article, const ImportWindowFace &import,
                               const SettingsWindowFace &settings)
    : QWidget(owner, Qt::Window), m_article(article), m_import(import), m_settings(settings)
{
    setObjectName(QStringLiteral("ClustersWindow"));
    setWindowTitle(QStringLiteral("Кластеры"));
    setWindowFont(this, 13);
    resize(820, 640);

    m_method = new QComboBox;
    m_method->setObjectName(QStringLiteral("methodBox"));
    // The order matters: cluster takes index 0 as the soft method and the other entry as the hard
    // one.
    m_method->addItems({QStringLiteral("Мягкая"), QStringLiteral("Жёсткая")});
    m_method->setToolTip(QStringLiteral("Мягкая: ключ сравнивается с первым ключом группы. "
                                        "Жёсткая: со всеми ключами группы."));
    m_shared = new QSpinBox;
    m_shared->setObjectName(QStringLiteral("sharedBox"));
    m_shared->setRange(fewestShared, mostShared);
    m_shared->setValue(defaultShared);
    m_days = new QSpinBox;
    m_days->setObjectName(QStringLiteral("daysBox"));
    // No value yet: showEvent fills it from the settings. 0 puts the cutoff for stored results at
    // today.
    m_days->setRange(0, 3650);
    m_pause = new QDoubleSpinBox;
    m_pause->setObjectName(QStringLiteral("pauseBox"));
    // Seconds here, milliseconds for the job: 1.5 is passed on as 1500.
    m_pause->setRange(0, 600);
    m_pause->setDecimals(1);
    m_pause->setSuffix(QStringLiteral(" с"));
    m_pause->setLocale(QLocale(QLocale::Russian)); // "1,5 с"
    auto *form = new QGridLayout;
    const auto row = [&](int line, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption);
        label->setBuddy(field);
        form->addWidget(label, line, 0);
        form->addWidget(field, line, 1);
    };
    row(0, QStringLiteral("Метод:"), m_method);
    row(1, QStringLiteral("Общих адресов в топ-10:"), m_shared);
    row(2, QStringLiteral("Выдача годна, дней:"), m_days);
    row(3, QStringLiteral("Пауза между запросами:"), m_pause);
    m_deferred = new QCheckBox(QStringLiteral("Отложенный поиск Yandex Search API: дешевле, ответы через минуты или "
                                              "часы; прерванный сбор ничего не оплачивает дважды"));
    m_deferred->setObjectName(QStringLiteral("deferredBox"));
    form->addWidget(m_deferred, 4, 0, 1, 3);
    form->setColumnStretch(2, 1);

    m_keysLabel = new QLabel;
    m_keysLabel->setObjectName(QStringLiteral("keysLabel"));
    m_collect = new QPushButton(QStringLiteral("Собрать выдачу"));
    m_collect->setObjectName(QStringLiteral("collectButton"));
    m_stop = new QPushButton(QStringLiteral("Стоп"));
    m_stop->setObjectName(QStringLiteral("stopButton"));
    // The enabled state also tells closeEvent that this window is collecting, so it has to change
    // together with the other two buttons.
    m_stop->setEnabled(false);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(true);
    m_progress->setFormat(QString());
    auto *collecting = new QHBoxLayout;
    collecting->addWidget(m_collect);
    collecting->addWidget(m_stop);
    collecting->addWidget(m_progress, 1);

    m_cluster = new QPushButton(QStringLiteral("Кластеризовать"));
    m_cluster->setObjectName(QStringLiteral("clusterButton"));
    auto *save = new QPushButton(QStringLiteral("Сохранить CSV"));
    save->setObjectName(QStringLiteral("saveCsvButton"));
    auto *toWork = new QPushButton(QStringLiteral("В работу"));
    toWork->setObjectName(QStringLiteral("toWorkButton"));
    toWork->setToolTip(QStringLiteral("Группа выбранной строки: её имя — запрос окна заголовков, её ключи — в ключи"));
    auto *grouping = new QHBoxLayout;
    grouping->addWidget(m_cluster);
    grouping->addStretch(1);
    grouping->addWidget(save);
    grouping->addWidget(toWork);

    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("clustersTree"));
    m_tree->setHeaderLabels({QStringLiteral("группа / ключ"), QStringLiteral("ключей"), QStringLiteral("частотность")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    m_failures = new QLabel;
    m_failures->setObjectName(QStringLiteral("failuresLabel"));
    m_failures->setWordWrap(true);
    m_failures->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_keysLabel);
    layout->addLayout(collecting);
    layout->addLayout(grouping);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_failures);

    connectCommand(m_collect, &QPushButton::clicked, this, &ClustersWindow::collect);
    connect(m_stop, &QPushButton::clicked, this, &ClustersWindow::stop);
    connectCommand(m_cluster, &QPushButton::clicked, this, &ClustersWindow::cluster);
    connectCommand(save, &QPushButton::clicked, this, &ClustersWindow::saveCsv);
    connectCommand(toWork, &QPushButton::clicked, this, &ClustersWindow::sendToWork);
}

void ClustersWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A collection reads the box again when its deferred stage gives way to the ordinary one, so
    // the number must not be reset under it. If no settings can be read, the default number of
    // days stands.
    if (!LongWork::instance().running())
        m_days->setValue(readProgramSettings().value_or(ProgramSettings()).klasterDni);
    showKeys();
}

// Only passes the request on. The buttons, the cache and the long work are put back when the job
// reports its end.
void ClustersWindow::stop()
{
    Stopping::instance().request();
}

void ClustersWindow::closeEvent(QCloseEvent *event)
{
    // The stop request is shared by the whole program: without this test, closing the window could
    // stop a command started elsewhere.
    if (m_stop->isEnabled())
        stop(); // what is stored stays stored
    QWidget::closeEvent(event);
}

// Read anew at each call, so a collection or grouping takes the keys as they are then, even if the
// label still shows an earlier count.
QList<ClusterKey> ClustersWindow::keys() const
{
    QList<ClusterKey> keys;
    for (const auto &[key, frequency] : m_import.keysForClusters())
        keys.append({key, frequency});
    return keys;
}

void ClustersWindow::showKeys()
{
    m_keysLabel->setText(QStringLiteral("Ключей: %1 (%2)").arg(keys().size()).arg(m_import.keysForClustersSource()));
}

// Also read at each call: cluster looks results up under the mode chosen now, which may differ
// from the mode they were collected in.
SearchRequest ClustersWindow::searchWay() const
{
    return {.viaXmlProxy = m_settings.xmlProxyMode(),
            .userAddress = m_settings.userSearchAddress(),
            .viaSearchApi = m_settings.searchApiMode()};
}

// The checks and the opening of the cache come before begin: if one of them throws, no long work
// is left open and no button disabled. After begin, undoing both is left to the handlers of the
// job's end.
void ClustersWindow::collect()
{
    if (LongWork::instance().running())
        return;
    const QStringList queries = keyTexts(keys());
    const ServiceSettings services = serviceSettings();
    const SearchRequest search = searchWay();
    if (m_deferred->isChecked() && !search.viaSearchApi)
        throw Error(deferredNeedsSearchApi);
    checkSearchService(search, services); // the service of the search mode, before any request
    writeClusterDays(m_days->value());
    m_cache = std::make_unique<SerpCache>(serpCachePath());
    if (!LongWork::instance().begin())
        return;
    m_collect->setEnabled(false);
    m_cluster->setEnabled(false);
    m_stop->setEnabled(true);
    m_progress->setRange(0, int(queries.size()));
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("0 из %1").arg(queries.size()));
    if (m_deferred->isChecked())
        collectDeferred(queries, search, services);
    else
        collectAtOnce(queries, search, services);
}

// The first of two stages, for keys without a fresh result only: with 30 days on 31 March the
// cutoff is 1 March. The parameters refer to locals of collect, which may be gone when the job's
// signals arrive, so the lambdas keep copies.
void ClustersWindow::collectDeferred(const QStringList &queries, const SearchRequest &search,
                                     const ServiceSettings &services)
{
    const QStringList missing =
        m_cache->missing(queries, searchModeName(search), QDate::currentDate().addDays(-m_days->value()));
    auto *job = new DeferredSearchJob(missing, services, *m_cache, this);
    // Each answer is stored as it arrives, so a later stop or failure does not lose it. The
    // storing goes through runCommand because an exception must not leave a slot.
    connect(job, &DeferredSearchJob::answered, this, [this, search](const QString &key, const QByteArray &answer) {
        runCommand([&] { m_cache->storeAnswered(key, search, answer); });
    });
    connect(job, &DeferredSearchJob::progressed, this, [this](const DeferredProgress &state) {
        m_progress->setFormat(QStringLiteral("Отложенный поиск: ") + state.text());
    });
    // Serves both finished and failed. After a success the open cache, the disabled buttons and
    // the long work pass on to the second stage, and collected releases them; otherwise they are
    // released here.
    const auto ended = [this, job, queries, search, services] {
        // Deletion waits for the event loop, so the job can still be asked for its result and
        // error below, inside a slot of its own signal.
        job->deleteLater();
        if (job->succeeded())
            return collectAtOnce(queries, search, services); // every key is stored now, or asked for at once
        // A stop arrives as a failure carrying stoppedMessage; the user asked for it, so it is not
        // raised as an error.
        runCommand([job] {
            if (job->error() != stoppedMessage)
                throw Error(job->error());
        });
        m_cache.reset();
        m_collect->setEnabled(true);
        m_cluster->setEnabled(true);
        m_stop->setEnabled(false);
        LongWork::instance().end();
    };
    // Connected before start, so that an end reported from within start would be heard too.
    connect(job, &Job::finished, this, ended);
    connect(job, &Job::failed, this, ended);
    job->start();
}

// Takes all the queries, including those already stored; the job gets the cache and the age limit
// along with them. It works with the object m_cache owns, which is therefore released only in
// collected.
void ClustersWindow::collectAtOnce(const QStringList &queries, const SearchRequest &search,
                                   const ServiceSettings &services)
{
    auto *job =
        new SerpCollectJob(queries, search, services, m_days->value(), int(m_pause->value() * 1000), *m_cache, this);
    connect(job, &SerpCollectJob::keyFinished, this, &ClustersWindow::showProgress);
    connect(job, &Job::finished, this, [this, job] { collected(job); });
    connect(job, &Job::failed, this, [this, job] { collected(job); });
    job->start();
}

// The common end of a finished, failed or stopped job. The long work is ended last, so until then
// collect returns at its first check.
void ClustersWindow::collected(SerpCollectJob *job)
{
    job->deleteLater();
    m_cache.reset(); // serp.sqlite is closed between collections
    m_collect->setEnabled(true);
    m_cluster->setEnabled(true);
    m_stop->setEnabled(false);
    const SerpCollection &collection = job->collection();
    QStringList failures;
    for (auto it = collection.failures.cbegin(); it != collection.failures.cend(); ++it)
        failures << it.key() + QStringLiteral(" — ") + it.value();
    failures.sort();
    m_failures->setText(failures.isEmpty() ? QString()
                                           : QStringLiteral("Без выдачи: ") + failures.join(QStringLiteral("; ")));
    // Added to the last progress text, as in "12 из 40 · из кэша: 3 · остановлено".
    if (collection.stopped)
        m_progress->setFormat(m_progress->format() + QStringLiteral(" · остановлено"));
    runCommand([job] {
        if (!job->succeeded() && !job->collection().stopped)
            throw Error(job->error());
    });
    LongWork::instance().end();
}

// With 12 of 40 done, 95 seconds left, 3 from the cache and 1 failure the bar reads "12 из 40 ·
// осталось ~1:35 · из кэша: 3 · ошибок: 1". A negative secondsLeft, or the last key done, drops
// the estimate.
void ClustersWindow::showProgress(const SerpProgress &progress)
{
    QString text = QStringLiteral("%1 из %2").arg(progress.done).arg(progress.total);
    if (progress.secondsLeft >= 0 && progress.done < progress.total)
        text += QStringLiteral(" · осталось ~%1").arg(duration(progress.secondsLeft));
    text += QStringLiteral(" · из кэша: %1").arg(progress.fromCache);
    if (progress.failed > 0)
        text += QStringLiteral(" · ошибок: %1").arg(progress.failed);
    // The value last: a "Стоп" heard on its change ends the collection with its own words.
    m_progress->setFormat(text);
    m_progress->setValue(progress.done);
}

void ClustersWindow::cluster()
{
    const QList<ClusterKey> list = keys();
    const SearchRequest search = searchWay();
    // A cache object of its own, closed on return; m_cache belongs to a collection.
    SerpCache cache(serpCachePath());
    const QDate notBefore = QDate::currentDate().addDays(-m_days->value());
    const QHash<QString, QStringList> urlsOf = cache.allFresh(searchModeName(search), notBefore);
    const auto missing =
        std::count_if(list.cbegin(), list.cend(), [&](const ClusterKey &key) { return !urlsOf.contains(key.key); });
    m_clusters = clusterKeys(list, urlsOf, m_method->currentIndex() == 0 ? ClusterMethod::Soft : ClusterMethod::Hard,
                             m_shared->value());
    // Shown as soon as the list changes: sendToWork uses a row's place in the tree as an index
    // into m_clusters, and rows of older groups would lead to the wrong cluster.
    showClusters();
    if (missing > 0)
        m_failures->setText(
            QStringLiteral("Без собранной выдачи, не в группах: %1 (нажмите «Собрать выдачу»)").arg(missing));
    else
        m_failures->clear();
}

void ClustersWindow::showClusters()
{
    m_tree->clear();
    // One top-level row for each cluster, in list order. Sorting the tree would break the lookup
    // in sendToWork.
    for (const Cluster &cluster : m_clusters) {
        auto *group = new QTreeWidgetItem(
            m_tree, {cluster.name, QString::number(cluster.keys.size()), QString::number(cluster.totalFrequency)});
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        for (const ClusterKey &key : cluster.keys) {
            auto *item = new QTreeWidgetItem(group, {key.key, QString(), QString::number(key.frequency)});
            item->setTextAlignment(2, Qt::AlignRight);
        }
        group->setTextAlignment(1, Qt::AlignRight);
        group->setTextAlignment(2, Qt::AlignRight);
    }
    m_tree->expandAll();
}

void ClustersWindow::saveCsv()
{
    // Saves the last grouping, whatever the controls say now. A cancelled dialog gives no path,
    // and nothing is written.
    const std::optional<QString> path =
        Dialogs::saveFileName(QStringLiteral("CSV|*.csv"), folders().workFile(QStringLiteral("clusters.csv")));
    // The byte order mark lets spreadsheet programs recognise UTF-8 and show the Cyrillic text
    // correctly.
    if (path)
        writeTextFile(*path, clusterCsvLines(m_clusters), TextEncoding::Utf8Bom);
}

void ClustersWindow::sendToWork()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    // The tree is two levels deep, so one step up from a key is its group.
    if (item->parent())
        item = item->parent();
    const Cluster &cluster = m_clusters[m_tree->indexOfTopLevelItem(item)];
    // The name replaces the query, while the keys are added to those already there.
    m_article.setText(ArticleText::Query, cluster.name);
    m_article.appendLines(ArticleText::Keys, keyTexts(cluster.keys));
}
