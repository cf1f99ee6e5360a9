/*
 * Drives one paid HTTP request from building to answer, waiting out quotas between tries. The base
 * job builds the request once, sends it as a batch of one and sorts the result: a quota leads
 * through the timer back to sending, while anything else ends the job. Subclasses supply the
 * request, read the answer and word the refusals, and they report failure by throwing, which the
 * base turns into the job's failure.
 */
#include "query/searchjob.h"

#include "error.h"
#include "web/httpclient.h"

#include <QJsonDocument>
#include <QJsonObject>

// A Retry-After that is empty, a date, negative or above 3600 falls through to the doubling. With
// firstMs 500 the waits run 500, 1000, 2000, 4000; the shift stops growing at 16.
int quotaWaitMs(const QByteArray &retryAfter, int firstMs, int retriesBefore)
{
    bool ok = false;
    const int seconds = retryAfter.trimmed().toInt(&ok);
    if (ok && seconds >= 0 && seconds <= 3600)
        return seconds * 1000;
    return firstMs << std::min(retriesBefore, 16);
}

void throwSearchFailure(const HttpResult &result, const SearchRequest &search)
{
    // The Search API says why in its answer's JSON message.
    QString told;
    // A body that is not JSON gives a null document, so `told` stays empty and the message is the
    // status line alone.
    const QJsonDocument json = QJsonDocument::fromJson(result.body);
    if (json.isObject())
        told = json.object().value(u"message"_qs).toString().simplified().left(300);
    const QString message = told.isEmpty() ? result.error : result.error + QStringLiteral(": ") + told;
    if (result.status == 401 || result.status == 403) {
        const QString setting = search.viaSearchApi
                                    ? u"[searchapi] api_key и folder_id в services.ini (ключу нужна роль "
                                      u"search-api.webSearch.user)"_qs
                                : search.viaXmlProxy ? u"[search] xmlproxy_user и xmlproxy_key в services.ini"_qs
                                                     : u"адрес запроса Яндекс XML в настройках"_qs;
        throw ServiceRefusal(message + QStringLiteral("; проверьте ") + setting);
    }
    throw Error(message);
}

PaidRequestJob::PaidRequestJob(const ServiceSettings &services, QObject *parent) : Job(parent), m_services(services)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &PaidRequestJob::send);
}

void PaidRequestJob::begin()
{
    // The request is built here once and every retry resends it, so a setting that is not set
    // fails the job before anything is sent.
    m_tries = 0;
    try {
        m_request = request();
    } catch (const Error &) {
        return failWithCurrentError();
    }
    send();
}

void PaidRequestJob::cancel()
{
    // Either the timer or the batch may be what is pending; a timer left running would send the
    // request again after the stop.
    m_wait.stop();
    if (m_batch)
        m_batch->stop();
}

void PaidRequestJob::send()
{
    ++m_tries;
    if (m_batch)
        m_batch->deleteLater(); // it may be the request whose signal brought us here
    m_batch = new HttpBatch({m_request}, m_services.network(), 1, this);
    connect(m_batch, &Job::finished, this, &PaidRequestJob::answered);
    connect(m_batch, &Job::failed, this, [this](const QString &message) { fail(message); });
    m_batch->start();
}

void PaidRequestJob::answered()
{
    const HttpResult result = m_batch->results().front();
    try {
        if (!result.answer) {
            if (result.status == 429 || result.status == 503)
                return retry(result.retryAfter, result.error);
            // Status 0 must be caught before refuse(), which words its message for a reply from
            // the service.
            if (result.status == 0)
                throw Error(result.error); // the network: no answer of the service to read
            refuse(result);
        }
        // A quota told inside a successful answer comes without a Retry-After, so the doubling
        // wait applies.
        if (const std::optional<QString> quota = takeAnswer(*result.answer))
            return retry({}, *quota);
    } catch (const Error &) {
        return failWithCurrentError();
    }
    succeed();
}

void PaidRequestJob::retry(const QByteArray &retryAfter, const QString &message)
{
    // m_tries already counts the try just answered: with quotaTries at 5 there are at most four
    // waits, and the fifth quota fails the job.
    if (m_tries >= quotaTries)
        return fail(message + QStringLiteral(" (попыток: %1)").arg(m_tries));
    const int ms = quotaWaitMs(retryAfter, m_services.network().retryMs, m_tries - 1);
    Q_EMIT waiting(ms);
    m_wait.start(ms);
}

ServiceRequestJob::ServiceRequestJob(const HttpRequest &request, const ServiceSettings &services, QObject *parent)
    : PaidRequestJob(services, parent), m_request(request)
{
    m_request.carriesKey = true; // a paid service's request holds its key
}

std::optional<QString> ServiceRequestJob::takeAnswer(const HttpAnswer &answer)
{
    m_answer = answer;
    return std::nullopt;
}

void ServiceRequestJob::refuse(const HttpResult &result) const
{
    throw Error(result.error);
}

SearchJob::SearchJob(const SearchRequest &search, const ServiceSettings &services, QObject *parent, Kind kind)
    : PaidRequestJob(services, parent), m_search(search), m_kind(kind)
{
}

HttpRequest SearchJob::request() const
{
    return m_kind == Kind::Submit ? searchApiRequest(m_search.query, m_services, true)
                                  : searchHttpRequest(m_search, m_services);
}

std::optional<QString> SearchJob::takeAnswer(const HttpAnswer &answer)
{
    // An id that is absent or not a string reads as empty, and without it the deferred search
    // could not be asked for later.
    if (m_kind == Kind::Submit) {
        m_operation = QJsonDocument::fromJson(answer.body).object().value(u"id"_qs).toString();
        if (m_operation.isEmpty())
            throw Error(QStringLiteral("Yandex Search API не дал номера операции отложенного поиска"));
        return std::nullopt;
    }
    m_answerFile = searchAnswerOf(m_search, answer);
    const std::optional<SearchServiceError> error = searchServiceError(m_answerFile);
    // Only the rate limit is retried here. Another error that searchServiceError() finds still
    // lets the job finish, so whoever reads answerFile() has to check it for one.
    if (error && error->code == searchcode::rateLimit)
        return QStringLiteral("служба поиска ответила: ") + error->text + QStringLiteral(" (код 55)");
    return std::nullopt;
}

void SearchJob::refuse(const HttpResult &result) const
{
    throwSearchFailure(result, m_search);
}
