#pragma once

#include "faces.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class TForm2;
}
class QLabel;
class ServiceSettings;
struct Page;
struct SearchRequest;

// The headings window: query, headings, plan, sources, requirements, text size.
class TForm2 : public QWidget, public HeadingsWindowFace {
    Q_OBJECT
public:
    explicit TForm2(QWidget *owner);
    ~TForm2() override;

    // The face the other windows see.
    QWidget *widget() override { return this; }
    void setQuery(const QString &query) override;
    void appendPlanLine(const QString &line) override;
    QString textSize() const override;
    void setTextSize(const QString &size) override;

    // Appends a phrase (one or several lines) to deletestop.txt.
    void WriteLog(const QString &text);

private:
    void FormCreate();
    void button2Click();
    void Button3Click();
    void RandButtonClick();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void add_urlClick();
    bool listbox2KeyDown(int key);
    void TuClick();
    void Button8Click();
    void ComboBox2Change();
    // The article title: the query, else the main window's title, else asked for.
    QString settleTitle();
    QStringList sources() const;
    void setStatusText(const QString &text);

    // "Скачать" and its stages (Unit2Harvest.cpp).
    void Button1Click();
    std::optional<QByteArray> LoadXML(const ServiceSettings &services);
    std::optional<QByteArray> SendMesageXMLProxy(const SearchRequest &request, const ServiceSettings &services);
    QByteArray SendMesageYandex(const SearchRequest &request, const ServiceSettings &services);
    void mergeWordList();
    void SendMesageH2(const QStringList &b, const ServiceSettings &services, const QList<Page> &pages);
    // The pages of the result list, each once, when the built-in headings
    // harvest or the competitor analysis needs them; the analysis of them.
    QList<Page> readPages(const QStringList &urls, const ServiceSettings &services);
    void cleanUpHeadings();

    std::unique_ptr<Ui::TForm2> ui;
    QLabel *m_statusPanel = nullptr;
};
