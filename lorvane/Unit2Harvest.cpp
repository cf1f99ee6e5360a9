// The headings window's search harvest: "Скачать" and its stages.
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "dialogs.h"
#include "error.h"
#include "folders.h"
#include "forms.h"
#include "harvest.h"
#include "httpclient.h"
#include "kodirovka.h"
#include "longcommand.h"
#include "memolines.h"
#include "pages.h"
#include "programvalues.h"
#include "services.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>

namespace {

const QByteArray searchAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray searchUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
const QByteArray headingsUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                     "Chrome/102.0.0.0 Safari/537.36";

QString workFile(const char *name)
{
    return folders().workFile(QString::fromLatin1(name));
}

// yandex2.xml: the answer text in UTF-8 with a byte-order mark, then CR LF.
void searchRequest(const QString &address)
{
    const HttpAnswer answer = httpGet({address, searchAccept, searchUserAgent, true, 0});
    writeFileBytes(workFile("yandex2.xml"), "\xEF\xBB\xBF" + (answer.text() + QStringLiteral("\r\n")).toUtf8());
}

QString statusHost(const QString &address)
{
    const QString host = hostOf(address);
    return QStringLiteral("Запрос к ") + (host.isEmpty() ? address : host) + QStringLiteral("...");
}

} // namespace

bool TForm2::LoadXML()
{
    const QString query = ui.Edit1->text();
    if (query.isEmpty())
        return false;
    if (forms().form5->ui.Checkxmlproxy->isChecked()) {
        const QString endpoint = serviceSetting(QStringLiteral("search"), QStringLiteral("xmlproxy_endpoint"));
        setStatusText(statusHost(endpoint));
        const QString user = serviceSetting(QStringLiteral("search"), QStringLiteral("xmlproxy_user"));
        const QString key = serviceSetting(QStringLiteral("search"), QStringLiteral("xmlproxy_key"));
        const QString userkeys = QStringLiteral("user=") + QString(user).replace(u'@', QStringLiteral("%40"))
            + QStringLiteral("&key=") + key;
        return SendMesageXMLProxy(endpoint + QStringLiteral("?query="), query, userkeys);
    }
    setStatusText(statusHost(serviceSetting(QStringLiteral("search"), QStringLiteral("engine_base"))));
    SendMesageYandex(forms().form5->ui.Edit1->text(), query);
    return true;
}

bool TForm2::SendMesageXMLProxy(const QString &osnova, const QString &query1, const QString &userkeys)
{
    try {
        for (const char *key : {"xmlproxy_endpoint", "xmlproxy_user", "xmlproxy_key"})
            requireServiceSetting(QStringLiteral("search"), QString::fromLatin1(key));
        searchRequest(osnova + UrlEncode(query1.toUtf8()) + searchQueryTail + u'&' + userkeys);
        return true;
    } catch (const Error &error) {
        Dialogs::showMessage(QStringLiteral("Ошибка: ") + error.message());
        return false;
    }
}

void TForm2::SendMesageYandex(const QString &userkeys, const QString &query1)
{
    searchRequest(userkeys + QStringLiteral("&query=") + UrlEncode(query1.toUtf8()) + searchQueryTail);
}

void TForm2::parseXML(const QString &sd, const QString &namefile)
{
    // HlWords is sorted and ignores duplicates from its creation on.
    QByteArray xml;
    try {
        xml = readFileBytes(folders().workFile(namefile));
    } catch (const Error &) {
        return; // a missing file is a document without elements
    }
    HlWords.addAll(elementTexts(xml, sd));
}

void TForm2::SendMesageH2(const QStringList &b)
{
    const QString answerPath = workFile("h2-h3.xml");
    const QString base = serviceSetting(QStringLiteral("headings"), QStringLiteral("parser_base"));
    if (base.isEmpty()) {
        // No parser service: the pages are fetched and read here, into the same answer file.
        const QStringList failures = harvestPages(b, answerPath, [this](int finished, int total) {
            setStatusText(QStringLiteral("Парсинг H2-H3... %1/%2").arg(finished).arg(total));
        });
        if (!failures.isEmpty())
            Dialogs::showMessage(QStringLiteral("Не удалось загрузить страницы:\n") + failures.join(u'\n'));
    } else {
        try {
            const HttpAnswer answer =
                httpGet({headingsRequestAddress(base, b), searchAccept, headingsUserAgent, true, 15000});
            writeFileBytes(answerPath, answer.body);
        } catch (const Error &error) {
            Dialogs::showMessage(QStringLiteral("Ошибка: ") + error.message());
        }
    }

    writeFileBytes(answerPath,
                   withoutServerWarning(readFileBytes(answerPath),
                                        serviceSetting(QStringLiteral("headings"), QStringLiteral("parser_script_path"))));

    QStringList lines;
    const auto append = qScopeGuard([&] { appendMemoLines(ui.Memo1, lines); });
    walkHeadings(loadXmlDocument(readFileBytes(answerPath)), b, lines);
}

void TForm2::mergeWordList()
{
    QPlainTextEdit *words = forms().form1->ui.Memo2;
    const QString before = memoText(words);
    // A failed lemmatisation puts the word list back as it was before the command.
    const auto lemmatize = [&](const QStringList &list) {
        try {
            return Lemmatize(list);
        } catch (const Error &) {
            words->setPlainText(before);
            throw;
        }
    };
    if (before.isEmpty()) {
        appendMemoLines(words, lemmatize(HlWords.entries()).entries());
        forms().form1->StopslovaMemo();
        return;
    }
    HlWords.addAll(memoLines(words));
    words->clear();
    appendMemoLines(words, lemmatize(HlWords.entries()).entries());
    forms().form1->StopslovaMemo();
    QStringList working = memoLines(words);
    RemoveWords(lemmatize(splitQuery(CurrentQuery)).entries(), working);
    words->clear();
    appendMemoLines(words, working);
}

void TForm2::harvestHeadings(const QStringList &urls)
{
    const QStringList kept = filterUrls(urls, readTextFile(workFile("stop-url.txt")).lines);
    ui.ListBox2->addItems(kept);

    setStatusText(QStringLiteral("Парсинг H2-H3..."));
    SendMesageH2(kept);

    const QStringList stopPhrases = readTextFile(workFile("deletestop.txt")).lines;
    setStatusText(QStringLiteral("Удаляем повторы h2-h3 из deletestop.txt"));
    QStringList headings = memoLines(ui.Memo1);
    if (cleanHeadings(headings, stopPhrases))
        setMemoLines(ui.Memo1, headings);
    QCoreApplication::processEvents(); // the window repaints with the cleaned headings
    setStatusText(QStringLiteral("Выполнено"));
}

void TForm2::Button1Click()
{
    if (LongCommand::running())
        return; // one harvest at a time; it shares its working files with the lemmatiser
    LongCommand busy;
    // The parser service needs its script's path for the warning removal:
    // without it the harvest would only fail later, on a broken answer.
    if (!serviceSetting(QStringLiteral("headings"), QStringLiteral("parser_base")).isEmpty())
        requireServiceSetting(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
    const ReadOnlyWhileWaiting waiting{forms().form1->ui.Memo2, ui.Memo1};
    if (!LoadXML())
        return;
    const QString answer = serialisedAnswer(readFileBytes(workFile("yandex2.xml")));
    setStatusText(QStringLiteral("Парсим url"));
    const QStringList urls = extractUrls(answer);
    parseXML(QStringLiteral("hlword"), QStringLiteral("yandex2.xml"));
    setStatusText(QStringLiteral("Лематизация..."));
    mergeWordList();
    HlWords.clear();
    ui.Memo1->clear();
    ui.ListBox2->clear();
    harvestHeadings(urls);
}
