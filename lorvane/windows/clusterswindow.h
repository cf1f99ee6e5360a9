#pragma once

#include "keys/clusters.h"
#include "keys/serpcache.h"

#include <QWidget>
#include <memory>

class Article;
class ImportWindowFace;
class SettingsWindowFace;
class QCheckBox;
class QComboBox;
class ServiceSettings;
struct SearchRequest;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "Кластеры": the keys of the import window grouped by their search
// results, one group an article. "Собрать выдачу" stores each key's top 10
// in serp.sqlite (what is stored and fresh is not asked for again),
// "Кластеризовать" groups the keys by the stored results.
class ClustersWindow : public QWidget {
    Q_OBJECT
public:
    ClustersWindow(QWidget *owner, Article &article, const ImportWindowFace &import,
                   const SettingsWindowFace &settings);

    // The groups shown now.
    const QList<Cluster> &clusters() const { return m_clusters; }
    // Asks a collection under way to stop: the request in flight ends at once,
    // and what is stored stays stored.
    void stop();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QList<ClusterKey> keys() const;
    void showKeys();
    // The search way the settings window chooses.
    SearchRequest searchWay() const;
    void collect();
    // The keys serp.sqlite lacks through the deferred search first, each
    // stored as it comes; then the collection, which finds them there.
    void collectDeferred(const QStringList &queries, const SearchRequest &search, const ServiceSettings &services);
    void collectAtOnce(const QStringList &queries, const SearchRequest &search, const ServiceSettings &services);
    // A collection has ended: its failures shown, its error if any.
    void collected(SerpCollectJob *job);
    void showProgress(const SerpProgress &progress);
    void cluster();
    void showClusters();
    void saveCsv();
    void sendToWork();

    QComboBox *m_method = nullptr;
    QSpinBox *m_shared = nullptr;
    QSpinBox *m_days = nullptr;
    QDoubleSpinBox *m_pause = nullptr;
    QCheckBox *m_deferred = nullptr;
    QPushButton *m_collect = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_cluster = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_keysLabel = nullptr;
    QLabel *m_failures = nullptr;
    QTreeWidget *m_tree = nullptr;
    QList<Cluster> m_clusters;
    std::unique_ptr<SerpCache> m_cache; // of the collection under way
    Article &m_article;
    const ImportWindowFace &m_import;
    const SettingsWindowFace &m_settings;
};
