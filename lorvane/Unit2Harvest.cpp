// "Скачать": the search harvest of the headings window, stage by stage.
#include "Unit2.h"
#include "ui_Unit2.h"

#include "analysis.h"
#include "command.h"
#include "dialogs.h"
#include "error.h"
#include "folders.h"
#include "forms.h"
#include "harvest.h"
#include "kodirovka.h"
#include "longcommand.h"
#include "memolines.h"
#include "pages.h"
#include "programvalues.h"
#include "services.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {

QString workFile(const char *name)
{
    return folders().workFile(QString::fromLatin1(name));
}

// Sends the search request and saves its answer as yandex2.xml; returns the file's bytes.
QByteArray saveSearchAnswer(const QString &address, const NetworkSettings &network)
{
    const QByteArray answer = searchAnswerFile(fetchSearchAnswer(address, network));
    writeFileBytes(workFile("yandex2.xml"), answer);
    return answer;
}

// The word list goes back as it was when a lemmatisation fails.
TextList lemmatizeOrRestore(const QStringList &words, const QString &wordListBefore)
{
    try {
        return Lemmatize(words);
    } catch (const Error &) {
        forms().form1->setWordListText(wordListBefore);
        throw;
    }
}

} // namespace

void TForm2::Button1Click()
{
    runLongCommand([this] {
        const ServiceSettings services = serviceSettings();
        // The parser service needs its script's path for the warning removal:
        // without it the harvest would only fail later, on a broken answer.
        if (!builtInHeadings(services))
            services.require(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
        // What this command rewrites takes no typing while it waits.
        forms().form1->setWordListWaiting(true);
        setBoxWaiting(ui->Memo1, true);
        const auto editable = qScopeGuard([this] {
            forms().form1->setWordListWaiting(false);
            setBoxWaiting(ui->Memo1, false);
        });

        // 1. The search request, saved as yandex2.xml.
        const std::optional<QByteArray> answer = LoadXML(services);
        if (!answer)
            return;
        // 2. The result URLs and 3. the highlighted words.
        const SearchResults results = readSearchAnswer(*answer);
        setStatusText(QStringLiteral("Парсим url"));
        HlWords.addAll(results.highlighted);
        // 4, 5. The highlighted words, lemmatised, into the word list.
        setStatusText(QStringLiteral("Лематизация..."));
        mergeWordList();
        // 6. A fresh start for the words, headings and sources.
        HlWords.clear();
        ui->Memo1->clear();
        ui->ListBox2->clear();
        // 7. The URLs that stop-url.txt lets through.
        const QStringList urls = filterUrls(results.urls, readTextFile(workFile("stop-url.txt")).lines);
        ui->ListBox2->addItems(urls);
        // 8. Their headings; the pages read for them serve the competitor analysis as well.
        setStatusText(QStringLiteral("Парсинг H2-H3..."));
        SendMesageH2(urls, services, readPages(urls, services));
        // 9. The stop phrases cut out of the headings.
        cleanUpHeadings();
    });
}

std::optional<QByteArray> TForm2::LoadXML(const ServiceSettings &services)
{
    const SearchRequest request{.query = ui->Edit1->text(),
                                .viaXmlProxy = forms().form5->xmlProxyMode(),
                                .userAddress = forms().form5->userSearchAddress()};
    if (request.query.isEmpty())
        return std::nullopt;
    setStatusText(searchStatus(request, services));
    if (request.viaXmlProxy)
        return SendMesageXMLProxy(request, services);
    return SendMesageYandex(request, services);
}

std::optional<QByteArray> TForm2::SendMesageXMLProxy(const SearchRequest &request, const ServiceSettings &services)
{
    // A failure is reported here, as "Ошибка: …", and ends the command.
    QByteArray answer;
    if (!reportingRequestErrors([&] { answer = saveSearchAnswer(searchAddress(request, services), services.network()); }))
        return std::nullopt;
    return answer;
}

QByteArray TForm2::SendMesageYandex(const SearchRequest &request, const ServiceSettings &services)
{
    // A failure ends the command through the general error handler.
    return saveSearchAnswer(searchAddress(request, services), services.network());
}

void TForm2::mergeWordList()
{
    MainWindowFace *main = forms().form1;
    const QString text = main->wordListText();
    const auto lemmatize = [&](const QStringList &words) { return lemmatizeOrRestore(words, text); };
    main->setWordList(highlightedLemmas(HlWords, main->wordList(), !text.isEmpty(), lemmatize));
    main->StopslovaMemo();
    // The query's own words come out only of a word list that held something.
    if (!text.isEmpty())
        main->setWordList(withoutQueryLemmas(main->wordList(), CurrentQuery, lemmatize));
}

QList<Page> TForm2::readPages(const QStringList &urls, const ServiceSettings &services)
{
    const bool analyse = forms().form5->analyseCompetitors();
    const QList<Page> pages = fetchResultPages(urls, services, analyse, [this](int finished, int total) {
        setStatusText(QStringLiteral("Парсинг H2-H3... %1/%2").arg(finished).arg(total));
    });
    setStatusText(QStringLiteral("Парсинг H2-H3..."));
    CompetitorAnalysis analysis;
    if (!analyse) {
        analysis.notDone = QStringLiteral("Анализ страниц конкурентов выключен в настройках");
    } else {
        try {
            analysis = analysePages(pages, programMorphology());
        } catch (const Error &error) {
            analysis.notDone = QStringLiteral("Анализ не выполнен: ") + error.message();
        }
    }
    forms().competitors->setAnalysis(analysis);
    return pages;
}

void TForm2::SendMesageH2(const QStringList &b, const ServiceSettings &services, const QList<Page> &pages)
{
    const QString answerPath = workFile("h2-h3.xml");
    const QString scriptPath = services.value(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
    QStringList lines;
    const auto show = qScopeGuard([&] { appendMemoLines(ui->Memo1, lines); }); // what was found stays, even on failure
    if (builtInHeadings(services)) {
        // No parser service: h2-h3.xml is written from the pages read here, as the service would answer.
        const QStringList failures = pageFailures(pages);
        if (!failures.isEmpty())
            Dialogs::showMessage(QStringLiteral("Не удалось загрузить страницы:\n") + failures.join(u'\n'));
        const QList<QStringList> sites = headingsOfAddresses(b, pages);
        writeFileBytes(answerPath, withoutServerWarning(headingsDocument(sites), scriptPath));
        lines = headingLines(b, sites);
        return;
    }
    const QString base = services.value(QStringLiteral("headings"), QStringLiteral("parser_base"));
    QByteArray answer;
    // A failed request is reported; the harvest goes on with the answer on disk.
    if (reportingRequestErrors([&] { answer = fetchHeadingsAnswer(base, b, services.network()); }))
        writeFileBytes(answerPath, answer);
    else
        answer = readFileBytes(answerPath);
    const QByteArray cleaned = withoutServerWarning(answer, scriptPath);
    writeFileBytes(answerPath, cleaned);
    walkHeadings(loadXmlDocument(cleaned), b, lines);
}

void TForm2::cleanUpHeadings()
{
    const QStringList stopPhrases = readTextFile(workFile("deletestop.txt")).lines;
    setStatusText(QStringLiteral("Удаляем повторы h2-h3 из deletestop.txt"));
    QStringList headings = memoLines(ui->Memo1);
    if (cleanHeadings(headings, stopPhrases))
        setMemoLines(ui->Memo1, headings);
    QCoreApplication::processEvents(); // the window repaints with the cleaned headings
    setStatusText(QStringLiteral("Выполнено"));
}
