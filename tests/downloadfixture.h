#pragma once

#include "httpsserver.h"
#include "testsupport.h"
#include "testwindows.h"

#include <memory>

// A search answer whose results are the given paths on the local server.
QByteArray searchAnswer(const QString &base, const QStringList &paths);

// The whole harvest's world: folders with a stand-in lemmatiser (and the real
// dictionary for the competitor analysis, which is off), the working
// files, a local search and parser service with canned answers, and the
// windows, ready for "Скачать".
class DownloadFixture {
public:
    DownloadFixture();
    ~DownloadFixture();

    TempFolders dirs;
    HttpsServer server;
    std::unique_ptr<RecordingDesktop> desktop;
};
