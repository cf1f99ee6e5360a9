#pragma once

// The blocking forms of the core's jobs: each starts its job and returns when
// it has ended, the event loop running meanwhile (Ctrl+C, "Стоп" and the
// timers are heard). The windows never use them; the command line, the tests
// and the benches do.

#include "job.h"
#include "keys/serpcache.h"
#include "morphology/lemmatiser.h"
#include "query/querypipeline.h"
#include "web/httpclient.h"

#include <functional>
#include <vector>

// Waits until the job has ended.
void waitFor(Job &job);

// One request of the HTTP client (HttpBatch); fails with its message.
HttpAnswer httpGet(const HttpRequest &request, const NetworkSettings &network);
// Runs the requests, at most `parallel` at a time, and returns their results
// in request order; `progress` hears the number finished after each one.
std::vector<HttpResult> httpGetAll(const std::vector<HttpRequest> &requests, const NetworkSettings &network,
                                   int parallel, const std::function<void(int finished)> &progress = {});

// The lemmatiser bridge (LemmatiseJob). Writes the words to in.txt (UTF-8
// with byte-order mark, CR LF after every line) in the working folder, runs
// mystem.exe from the program folder on the absolute paths of in.txt and
// out.txt, waits until it has exited (at most timeoutMs), then reads out.txt,
// takes one lemma from each line and deletes out.txt. Returns the lemmas
// sorted, without duplicates. An analyser that is missing, fails to start,
// exits with an error or runs too long is an error
// "Ошибка лемматизации: <reason>".
TextList Lemmatize(const QStringList &words, int timeoutMs = lemmatiserTimeoutMs);
// The same through other exchange files.
TextList Lemmatize(const QStringList &words, const LemmatiserFiles &files, int timeoutMs = lemmatiserTimeoutMs);
// Waits about the given time while processing window messages.
void Delay(quint32 milliseconds);

// Runs the query's job (QueryJob) and waits for it.
QueryRun runQuery(const QueryInput &input, const ServiceSettings &services, const QueryProgress &progress);

// Runs the collection's job (SerpCollectJob) and waits for it; fails with
// its error (a stop is no error).
SerpCollection collectSerps(const QStringList &keys, const SearchRequest &search, const ServiceSettings &services,
                            int days, int pauseMs, SerpCache &cache,
                            const std::function<void(const SerpProgress &)> &progress);
