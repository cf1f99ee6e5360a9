// "Кластеры": keys grouped by result lists whose overlaps are designed, the
// results stored in serp.sqlite, the window and the command line against
// the local search server.
#include "httpsserver.h"
#include "keys/clusters.h"
#include "keys/serpcache.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "text/textfile.h"
#include "text/textlist.h"
#include "web/kodirovka.h"
#include "windows/clusterswindow.h"
#include "windows/createforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Both ends are included, so 1 to 10 gives ten addresses; a `from` above `to` gives an empty list.
// Two calls with the same prefix overlap exactly where their ranges do.
QStringList addresses(const QString &prefix, int from, int to)
{
    QStringList urls;
    for (int i = from; i <= to; ++i)
        urls << u"https://%1.example/%2"_qs.arg(prefix).arg(i);
    return urls;
}

// Seven keys whose top 10s overlap by design (u: shared pool):
// A u1–u10; B u1–u5 (5 with A); C u1–u3 (3 with A and B); D u1–u4 (4 with
// A and B, 3 with C); E its own; F 4 with E; H u6–u10 (5 with A, none with B).
QHash<QString, QStringList> designedResults()
{
    // Every list holds exactly ten addresses without repeats, so an overlap can be read off the
    // ranges: D and A share u1–u4, which joins them at a threshold of 4 and parts them at 5.
    return {
        {u"A"_qs, addresses(u"u"_qs, 1, 10)},
        {u"B"_qs, addresses(u"u"_qs, 1, 5) + addresses(u"b"_qs, 6, 10)},
        {u"C"_qs, addresses(u"u"_qs, 1, 3) + addresses(u"c"_qs, 4, 10)},
        {u"D"_qs, addresses(u"u"_qs, 1, 4) + addresses(u"d"_qs, 5, 10)},
        {u"E"_qs, addresses(u"e"_qs, 1, 10)},
        {u"F"_qs, addresses(u"e"_qs, 1, 4) + addresses(u"f"_qs, 5, 10)},
        {u"H"_qs, addresses(u"u"_qs, 6, 10) + addresses(u"h"_qs, 1, 5)},
    };
}

// The frequencies all differ and fall from A to H, so the keys are already in the order in which
// they are grouped, and the expected groups can be worked out from left to right.
const QList<ClusterKey> designedKeys{{u"A"_qs, 100}, {u"B"_qs, 90}, {u"C"_qs, 80}, {u"D"_qs, 70},
                                     {u"E"_qs, 60},  {u"F"_qs, 50}, {u"H"_qs, 40}};

// Writes each group as its keys joined by commas, for example "A,B,D". The order of groups and of
// keys within them is kept, so a comparison with this text checks both orders as well as the
// membership.
QStringList groupsOf(const QList<Cluster> &clusters)
{
    QStringList groups;
    for (const Cluster &cluster : clusters) {
        QStringList keys;
        for (const ClusterKey &key : cluster.keys)
            keys << key.key;
        groups << keys.join(u',');
    }
    return groups;
}

// One `group` per address, in list order. The addresses go in without XML escaping, so they must
// hold no `&` or `<`; those made by `addresses()` don't.
QByteArray searchAnswer(const QStringList &urls)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>";
    for (const QString &url : urls)
        xml += "<group><doc><url>" + url.toUtf8() + "</url></doc></group>";
    return xml + "</grouping></results></response></yandexsearch>";
}

// The closing `&` marks the end of the key. Without it a prefix comparison for "G" would also
// accept a query that merely begins with G.
QByteArray searchPath(const QString &key)
{
    return "/search/xml?query=" + UrlEncode(key.toUtf8()).toUtf8() + "&";
}

// Returns -1 when the database can't be opened or the query fails, so that a missing table is not
// mistaken for an empty one, which gives 0.
int storedRows(const QString &path)
{
    int rows = -1;
    {
        // The inner block matters: the connection object and the query must be gone before
        // `removeDatabase()`, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"count"_qs);
        db.setDatabaseName(path);
        // Opened for reading only, SQLite doesn't create a missing file, so counting can't bring
        // about the database whose presence is being tested.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_qs);
        if (db.open()) {
            QSqlQuery query(u"SELECT COUNT(*) FROM serp"_qs, db);
            rows = query.next() ? query.value(0).toInt() : -1;
        }
    }
    QSqlDatabase::removeDatabase(u"count"_qs);
    return rows;
}

} // namespace

// Lets the enum travel through a QVariant, which `addColumn` and `QFETCH` need. It has to stand
// outside the anonymous namespace and before the first use of the type.
Q_DECLARE_METATYPE(ClusterMethod)

class ClustersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the private slots as tests and pairs a slot named `x_data` with `x`, running
    // `x` once for each row. A helper must therefore stay out of this section.
    void methods_data();
    void methods();
    void orderOfArrivalDoesNotMatter();
    void sameGroupsAsTheRulesSay_data();
    void sameGroupsAsTheRulesSay();
    void csvRoundTrip();
    void keyLines();
    void windowCollectsOnceAndGroups();
    void windowCollectsDeferred();
    void stopKeepsWhatWasStored();
    void readOnlyCacheIsAClearError();
    void readOnlyCacheFileIsNotWritten();
    void commandLine();
    void commandLineDeferred();

private:
    // The windows with the designed keys in the import grid, a search service answering them.
    void setUpWindows(TempFolders &dirs, HttpsServer &server, const QList<ClusterKey> &keys);
    // The cast is unchecked, so call this only between `createForms()` and `destroyForms()`.
    ClustersWindow *clustersWindow() { return static_cast<ClustersWindow *>(forms().clusters); }
    int searches(const HttpsServer &server) const;
};

void ClustersTest::methods_data()
{
    QTest::addColumn<ClusterMethod>("method");
    QTest::addColumn<int>("shared");
    QTest::addColumn<QStringList>("groups");
    // Soft compares a key only with the first key of a group. H shares u6–u10 with A and so joins,
    // although it has nothing in common with B.
    QTest::newRow("soft, 3") << ClusterMethod::Soft << 3 << QStringList{u"A,B,C,D,H"_qs, u"E,F"_qs};
    // C has only 3 in common with A and starts its own group. D has 4 with A but 3 with C, so it
    // goes back to A's group.
    QTest::newRow("soft, 4") << ClusterMethod::Soft << 4 << QStringList{u"A,B,D,H"_qs, u"C"_qs, u"E,F"_qs};
    QTest::newRow("soft, 5") << ClusterMethod::Soft << 5
                             << QStringList{u"A,B,H"_qs, u"C"_qs, u"D"_qs, u"E"_qs, u"F"_qs};
    // H shares 5 with A but nothing with B: never in their group.
    QTest::newRow("hard, 3") << ClusterMethod::Hard << 3 << QStringList{u"A,B,C,D"_qs, u"E,F"_qs, u"H"_qs};
    // Hard needs the threshold against every member. D has 4 with both A and B and is let in; H
    // has 5 with A but 0 with B and stays alone.
    QTest::newRow("hard, 4") << ClusterMethod::Hard << 4 << QStringList{u"A,B,D"_qs, u"C"_qs, u"E,F"_qs, u"H"_qs};
    QTest::newRow("hard, 5") << ClusterMethod::Hard << 5
                             << QStringList{u"A,B"_qs, u"C"_qs, u"D"_qs, u"E"_qs, u"F"_qs, u"H"_qs};
}

void ClustersTest::methods()
{
    QFETCH(ClusterMethod, method);
    QFETCH(int, shared);
    QFETCH(QStringList, groups);
    const QList<Cluster> clusters = clusterKeys(designedKeys, designedResults(), method, shared);
    QCOMPARE(groupsOf(clusters), groups);
    // A group is named after its most frequent key, which is the one that started it.
    QCOMPARE(clusters.first().name, u"A"_qs);
    qint64 total = 0;
    for (const ClusterKey &key : clusters.first().keys)
        total += key.frequency;
    // The total covers every key of the group: for "soft, 3" it is 100 + 90 + 80 + 70 + 40 = 380.
    QCOMPARE(clusters.first().totalFrequency, total);
}

void ClustersTest::sameGroupsAsTheRulesSay_data()
{
    QTest::addColumn<ClusterMethod>("method");
    QTest::addColumn<int>("shared");
    for (const int shared : {2, 3, 4, 6, 9}) {
        QTest::addRow("soft, %d", shared) << ClusterMethod::Soft << shared;
        QTest::addRow("hard, %d", shared) << ClusterMethod::Hard << shared;
    }
}

void ClustersTest::sameGroupsAsTheRulesSay()
{
    // Keys drawn from few addresses, so that they share many, some popular: the
    // groups are those of the rules followed key by key against every key.
    QFETCH(ClusterMethod, method);
    QFETCH(int, shared);
    // The seed comes from the row's own data, so every run repeats the same draw and a failing row
    // can be reproduced.
    QRandomGenerator random(quint32(7 * shared + int(method)));
    QList<ClusterKey> keys;
    QHash<QString, QStringList> results;
    for (int i = 0; i < 300; ++i) {
        const QString key = u"ключ %1"_qs.arg(i);
        QStringList urls;
        // Repeats are drawn again until there are ten different addresses. The loop can finish
        // because a key has 17 to choose from: 3 popular ones and 14 of its own site.
        while (urls.size() < 10) {
            const quint32 pick = random.bounded(100u);
            // The site depends on `i % 7`. Keys of different sites can share at most the 3 popular
            // addresses, so from a threshold of 4 on only keys of one site can meet. Two keys of
            // one site share at least 10 + 10 - 17 = 3.
            const QString url = pick < 30 ? u"https://popular.example/%1"_qs.arg(random.bounded(3u))
                                          : u"https://site.example/%1/%2"_qs.arg(i % 7).arg(random.bounded(14u));
            if (!urls.contains(url))
                urls << url;
        }
        // With 300 keys and only 1000 possible frequencies, equal ones are to be expected, which
        // brings the ordering by name into play.
        keys.append({key, qint64(random.bounded(1000u))});
        results.insert(key, urls);
    }
    // The rules, plainly: keys by frequency, then name; each against the groups made so far.
    QList<ClusterKey> ordered = keys;
    // The higher frequency goes first, and equal frequencies are ordered by `TextList::compare`.
    // The groups depend on this order, since the first key of a group is the one that others are
    // measured against.
    std::stable_sort(ordered.begin(), ordered.end(), [](const ClusterKey &a, const ClusterKey &b) {
        return a.frequency != b.frequency ? a.frequency > b.frequency : TextList::compare(a.key, b.key) < 0;
    });
    // Counts the addresses of `a` that also occur in `b`. Neither list has repeats, so the count
    // is the same whichever key is passed first.
    const auto sharedBy = [&](const QString &a, const QString &b) {
        const QStringList left = results.value(a);
        return int(std::count_if(left.cbegin(), left.cend(),
                                 [&](const QString &url) { return results.value(b).contains(url); }));
    };
    QList<QStringList> expected;
    for (const ClusterKey &key : ordered) {
        // -1 means that no group has accepted the key yet.
        qsizetype joined = -1;
        int best = 0;
        // Hard stops at the first group that accepts the key, while soft has to look at all
        // groups, because a later one may share more.
        for (qsizetype g = 0; g < expected.size() && (method == ClusterMethod::Soft || joined < 0); ++g) {
            if (method == ClusterMethod::Soft) {
                // Only the group's first key counts here, the one that founded it; members added
                // later have no influence on who may join.
                const int withFirst = sharedBy(key.key, expected[g].first());
                // The strict comparison leaves a tie with the earlier group. With a threshold of 3
                // and overlaps of 4, 6 and 6, the key goes to the second group, not the third.
                if (withFirst >= shared && withFirst > best) {
                    best = withFirst;
                    joined = g;
                }
            } else if (std::all_of(expected[g].cbegin(), expected[g].cend(),
                                   [&](const QString &member) { return sharedBy(key.key, member) >= shared; })) {
                // Reached only if every member shares enough with the key; a single member below
                // the threshold keeps it out.
                joined = g;
            }
        }
        // A key that fits nowhere starts a group of its own and becomes the key that later ones
        // are compared with.
        if (joined < 0)
            expected.append({key.key});
        else
            expected[joined].append(key.key);
    }
    QStringList wanted;
    for (const QStringList &group : std::as_const(expected))
        wanted << group.join(u',');
    QCOMPARE(groupsOf(clusterKeys(keys, results, method, shared)), wanted);
    // Rules out a hollow match: with a single group, or with each key on its own, the comparison
    // above would say little about the rules.
    QVERIFY(expected.size() > 1 && expected.size() < keys.size()); // the draw made real groups
}

void ClustersTest::orderOfArrivalDoesNotMatter()
{
    // Reversed, and two keys of one frequency that differ in case.
    QList<ClusterKey> keys(designedKeys.crbegin(), designedKeys.crend());
    QHash<QString, QStringList> results = designedResults();
    // "a2" gets B's results and thus shares 5 addresses with A, enough to join A's group at 4.
    results.insert(u"a2"_qs, results.value(u"B"_qs));
    keys.append({u"a2"_qs, 90}); // came last, goes before B: letter case aside, "a2" is first
    QStringList expected{u"A,a2,B,D,H"_qs, u"C"_qs, u"E,F"_qs};
    // A is the most frequent key, so its group comes first; the tie at 90 between "a2" and B is
    // settled inside it.
    QCOMPARE(groupsOf(clusterKeys(keys, results, ClusterMethod::Soft, 4)).first(), expected.first());
    // A key with no stored results is in no group.
    keys.append({u"missing"_qs, 1000});
    // At a frequency of 1000 "missing" would be taken first and head the first group. That this
    // group is unchanged shows that the key was left out.
    QCOMPARE(groupsOf(clusterKeys(keys, results, ClusterMethod::Soft, 4)).first(), expected.first());
}

void ClustersTest::keyLines()
{
    QStringList problems;
    const QList<ClusterKey> keys =
        parseKeyLines({u"купить окна;1 500"_qs, u"окна; двери"_qs, QString(), u"пвх окна"_qs, u";300"_qs,
                       u"купить окна;7"_qs, u"окна двери;12\u00A0000"_qs, u"окна; двери"_qs},
                      &problems);
    // Of the eight lines three give keys. The empty line and the repeat of "купить окна" are
    // dropped without a problem being reported; the other three lines are reported.
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys[0].key, u"купить окна"_qs);
    // The space between thousands is accepted, and the first occurrence wins: the later line with
    // 7 doesn't replace 1500.
    QCOMPARE(keys[0].frequency, 1500);
    // A line without ";" is a key with a frequency of 0.
    QCOMPARE(keys[1].frequency, 0);
    // A no-break space between thousands is accepted like an ordinary one.
    QCOMPARE(keys[2].frequency, 12000);
    QCOMPARE(problems, (QStringList{u"строка 2: «окна; двери» — после «;» не частотность, строка пропущена"_qs,
                                    u"строка 5: «;300» — нет ключа, строка пропущена"_qs,
                                    u"строка 8: «окна; двери» — после «;» не частотность, строка пропущена"_qs}));
}

void ClustersTest::csvRoundTrip()
{
    QList<ClusterKey> keys = designedKeys;
    QHash<QString, QStringList> results = designedResults();
    keys.append({u"окна; двери"_qs, 30}); // a separator inside a key
    // The same ten addresses as A, so this key lands in A's group and its quoting is tested in a
    // row that starts with an ordinary group name.
    results.insert(u"окна; двери"_qs, addresses(u"u"_qs, 1, 10));
    keys.append({u"-10% скидка"_qs, 20}); // a key a spreadsheet would take for a formula
    results.insert(u"-10% скидка"_qs, addresses(u"x"_qs, 1, 10));
    const QList<Cluster> clusters = clusterKeys(keys, results, ClusterMethod::Soft, 4);
    const QStringList lines = clusterCsvLines(clusters);
    QCOMPARE(lines.first(), u"группа;ключ;частотность"_qs);
    QCOMPARE(lines[1], u"A;A;100"_qs);
    // The key holds the separator, so it is quoted; the group name beside it needs no quotes.
    QVERIFY(lines.contains(u"A;\"окна; двери\";30"_qs));
    // The leading apostrophe keeps a spreadsheet from evaluating the text. It is put before the
    // group name as well as the key, since both begin with a minus here.
    QVERIFY(lines.contains(u"'-10% скидка;'-10% скидка;20"_qs));
    const QList<Cluster> read = readClusterCsv(lines);
    QCOMPARE(groupsOf(read), groupsOf(clusters));
    // Reading takes the apostrophe off again, so the name comes back exactly as it went in.
    QCOMPARE(read.last().name, u"-10% скидка"_qs);
    // The file has no column for the total, so it must come from the frequencies read: 100 + 90 +
    // 70 + 40 + 30 = 330.
    QCOMPARE(read.first().totalFrequency, clusters.first().totalFrequency);
    QVERIFY(readClusterCsv({u"окна"_qs, u"двери"_qs}).isEmpty()); // a plain list of queries
}

// Yandex Search API's deferred search of the designed keys: each submission
// an operation (`keyOf` says of which key), done at its first poll.
void serveDeferredSearch(const TempFolders &dirs, HttpsServer &server, QHash<QByteArray, QString> &keyOf)
{
    // Submitting and polling both go to the local server, and the short poll interval keeps the
    // test from waiting. Both handlers below hold `keyOf` by reference, so the caller must keep it
    // alive for as long as requests are answered.
    server.writeServices(dirs.program(), "[searchapi]\r\napi_base=" + server.base().toUtf8()
                                             + "\r\noperation_base=" + server.base().toUtf8()
                                             + "\r\nfolder_id=f\r\napi_key=k\r\npoll_s=0.02\r\n");
    server.answerWith("/v2/web/searchAsync", [&keyOf](const HttpsServer::Request &request) {
        // The number of entries serves as the next id: op0, op1 and so on. Nothing is ever removed
        // from `keyOf`, so no id comes up twice.
        const QByteArray id = "op" + QByteArray::number(keyOf.size());
        keyOf.insert(id, QJsonDocument::fromJson(request.body)["query"]["queryText"].toString());
        return HttpsServer::Answer{R"({"id": ")" + id + R"(", "done": false})", "application/json"};
    });
    // The operation id is whatever follows the prefix: "/operations/op3" gives "op3", which leads
    // back to the key and from there to its designed results.
    server.answerWith("/operations/", [&keyOf](const HttpsServer::Request &request) {
        const QString key = keyOf.value(request.target().mid(QByteArray("/operations/").size()));
        // The result travels as Base64 of the same XML that the direct search returns.
        const QByteArray raw = searchAnswer(designedResults().value(key)).toBase64();
        return HttpsServer::Answer{R"({"done": true, "response": {"rawData": ")" + raw + R"("}})", "application/json"};
    });
}

void ClustersTest::windowCollectsDeferred()
{
    TempFolders dirs;
    HttpsServer server;
    setUpWindows(dirs, server, designedKeys);
    // Declared after `dirs` and `server`, so the windows are destroyed before both, even when a
    // failed check leaves the function early.
    const auto destroy = qScopeGuard(&destroyForms);
    QHash<QByteArray, QString> keyOf;
    serveDeferredSearch(dirs, server, keyOf);
    showWindow(clustersWindow());
    ClustersWindow *window = clustersWindow();
    auto *deferred = control<QCheckBox>(window, "deferredBox");
    deferred->setChecked(true);
    // Only the Search API has it.
    clickAndWait(control<QPushButton>(window, "collectButton"));
    QCOMPARE(Dialogs::shown(), QStringList{u"error: Отложенный поиск есть только у Yandex Search API: включите «Искать "
                                           "через Yandex Search API» в настройках."_qs});
    // The recorded dialogs pile up; without clearing them the check after the second click would
    // still find the first error.
    Dialogs::clearShown();
    control<QCheckBox>(settingsWindow(), "Checksearchapi")->setChecked(true);
    clickAndWait(control<QPushButton>(window, "collectButton"));
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shown().join(u'\n')));
    QCOMPARE(server.requestsTo("/v2/web/searchAsync").size(), 7);
    // The path is matched as a prefix, so the seven searchAsync requests are counted here too. An
    // eighth would be a direct search.
    QCOMPARE(server.requestsTo("/v2/web/search").size(), 7); // the searchAsync ones: none at once
    // A deferred run shows all seven as coming from the cache, even though this is the first time
    // they are collected.
    QCOMPARE(control<QProgressBar>(window, "progressBar")->format(), u"7 из 7 · из кэша: 7"_qs);
    QCOMPARE(storedRows(dirs.work(u"serp.sqlite"_qs)), 7);
}

void ClustersTest::commandLineDeferred()
{
    TempFolders dirs;
    HttpsServer server;
    // Turns the Search API on, which a deferred search requires.
    writeBytes(dirs.program(u"Setting.ini"_qs), "[Url]\r\nsearchapi=true\r\n");
    QHash<QByteArray, QString> keyOf;
    serveDeferredSearch(dirs, server, keyOf);
    QVERIFY(QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/lorvane"), dirs.program(u"lorvane"_qs)));
    // A and B share 5 addresses, E and F share 4, and the two pairs share none. Without further
    // options this gives two groups of two.
    writeBytes(dirs.work(u"keys.txt"_qs), "A;100\nB;90\nE;60\nF;50\n");
    QByteArray output;
    const auto run = [&] {
        QProcess process;
        process.setWorkingDirectory(dirs.work());
        process.setProcessChannelMode(QProcess::MergedChannels);
        QEventLoop loop; // the server answers while the program runs
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // `finished` isn't emitted when a program can't be started, so the timer is then the only
        // thing that ends the loop.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(dirs.program(u"lorvane"_qs), {u"--cluster"_qs, u"keys.txt"_qs, u"--deferred"_qs});
        loop.exec();
        output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QVERIFY2(run() == 0, output.right(600).constData());
    QCOMPARE(server.requestsTo("/v2/web/searchAsync").size(), 4);
    QCOMPARE(readTextFile(dirs.work(u"clusters.csv"_qs)).lines,
             (QStringList{u"группа;ключ;частотность"_qs, u"A;A;100"_qs, u"A;B;90"_qs, u"E;E;60"_qs, u"E;F;50"_qs}));
    // Stored: a second run asks for nothing.
    server.requests.clear();
    QVERIFY2(run() == 0, output.constData());
    QVERIFY(server.requests.isEmpty());
}

void ClustersTest::setUpWindows(TempFolders &dirs, HttpsServer &server, const QList<ClusterKey> &keys)
{
    // Sends the search to the local server, so the tests need no network beyond this machine.
    server.writeServices(dirs.program(), "[search]\r\nxmlproxy_endpoint=" + server.base().toUtf8()
                                             + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n");
    const QHash<QString, QStringList> results = designedResults();
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        server.answer(searchPath(it.key()), {searchAnswer(it.value())});
    // Set before the windows are created. Messages are then recorded, and the tests read them
    // through `Dialogs::shown()`.
    Dialogs::setScripted(true);
    createForms();
    // A CSV table in the grid: the key in column 1, its frequency in column 2.
    GridModel &grid = importGrid();
    // One row more than there are keys: row 0 is the heading and the keys begin at row 1.
    // `setCell` takes the column first, then the row.
    grid.setRowCount(int(keys.size()) + 1);
    for (int row = 0; row < keys.size(); ++row) {
        grid.setCell(1, row + 1, keys[row].key);
        grid.setCell(2, row + 1, QString::number(keys[row].frequency));
    }
}

// Counts distinct request lines, so the same query sent twice counts once. Clear `server.requests`
// first to count one run alone.
int ClustersTest::searches(const HttpsServer &server) const
{
    int count = 0;
    for (const QByteArray &line : server.distinctLines())
        count += line.startsWith("GET /search/xml") ? 1 : 0;
    return count;
}

void ClustersTest::windowCollectsOnceAndGroups()
{
    TempFolders dirs;
    HttpsServer server;
    setUpWindows(dirs, server, designedKeys);
    const auto destroy = qScopeGuard(&destroyForms);
    QPushButton *open = control<QPushButton>(importWindow(), "Button5");
    QCOMPARE(open->text(), u"Кластеры"_qs);
    QCOMPARE(clippedCaptions(importWindow()), QStringList());
    QTest::mouseClick(open, Qt::LeftButton);
    ClustersWindow *window = clustersWindow();
    QVERIFY(window->isVisible());
    // These are the defaults of a fresh window. The grouping further down relies on 4, because it
    // changes only the method.
    QCOMPARE(control<QSpinBox>(window, "daysBox")->value(), 14);
    QCOMPARE(control<QSpinBox>(window, "sharedBox")->value(), 4);
    QCOMPARE(control<QLabel>(window, "keysLabel")->text(), u"Ключей: 7 (все ключи таблицы импорта)"_qs);

    clickAndWait(control<QPushButton>(window, "collectButton"));
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(searches(server), 7);
    QCOMPARE(control<QProgressBar>(window, "progressBar")->format(), u"7 из 7 · из кэша: 0"_qs);
    QCOMPARE(storedRows(dirs.work(u"serp.sqlite"_qs)), 7);

    // A second run asks for nothing; a new key is the only request.
    server.requests.clear();
    clickAndWait(control<QPushButton>(window, "collectButton"));
    QCOMPARE(searches(server), 0);
    QCOMPARE(control<QProgressBar>(window, "progressBar")->format(), u"7 из 7 · из кэша: 7"_qs);
    GridModel &grid = importGrid();
    // The heading and eight keys; the new one goes into row 8, the last.
    grid.setRowCount(9);
    grid.setCell(1, 8, u"G"_qs);
    grid.setCell(2, 8, u"10"_qs);
    server.answer(searchPath(u"G"_qs), {searchAnswer(addresses(u"g"_qs, 1, 10))});
    clickAndWait(control<QPushButton>(window, "collectButton"));
    // Checks all requests and not just searches, so nothing else may have been asked for either.
    QCOMPARE(server.distinctLines().size(), 1);
    QVERIFY(server.distinctLines().first().startsWith("GET " + searchPath(u"G"_qs)));
    QCOMPARE(control<QProgressBar>(window, "progressBar")->format(), u"8 из 8 · из кэша: 7"_qs);

    // Grouped by the stored results, "Жёсткая" at 4.
    control<QComboBox>(window, "methodBox")->setCurrentIndex(1);
    QTest::mouseClick(control<QPushButton>(window, "clusterButton"), Qt::LeftButton);
    // G shares nothing with the others and comes last because it has the lowest frequency. H is on
    // its own, as it has nothing in common with B.
    QCOMPARE(groupsOf(window->clusters()), (QStringList{u"A,B,D"_qs, u"C"_qs, u"E,F"_qs, u"H"_qs, u"G"_qs}));
    QTreeWidget *tree = control<QTreeWidget>(window, "clustersTree");
    QCOMPARE(tree->topLevelItemCount(), 5);
    QCOMPARE(tree->topLevelItem(0)->text(0), u"A"_qs);
    QCOMPARE(tree->topLevelItem(0)->text(1), u"3"_qs);
    // Column 1 holds the number of keys and column 2 their summed frequency: 100 + 90 + 70 = 260.
    QCOMPARE(tree->topLevelItem(0)->text(2), u"260"_qs);
    // The third key is D, because C, though more frequent, is in a group of its own.
    QCOMPARE(tree->topLevelItem(0)->child(2)->text(0), u"D"_qs);
    QCOMPARE(tree->topLevelItem(0)->child(2)->text(2), u"70"_qs);
    saveScreenshot(window, u"clusters-groups"_qs);
    QCOMPARE(clippedCaptions(window), QStringList());

    // The CSV of the window.
    Dialogs::setNextFileName(dirs.work(u"groups.csv"_qs));
    QTest::mouseClick(control<QPushButton>(window, "saveCsvButton"), Qt::LeftButton);
    // The file starts with the UTF-8 byte order mark and its lines end in CR LF. Each row repeats
    // the name of its group.
    QVERIFY(readBytes(dirs.work(u"groups.csv"_qs))
                .startsWith("\xEF\xBB\xBF"
                            + u"группа;ключ;частотность\r\nA;A;100\r\nA;B;90\r\nA;D;70\r\nC;C;80\r\n"_qs.toUtf8()));

    // "В работу": the group's name is the query, its keys go to the main window's keys.
    tree->setCurrentItem(tree->topLevelItem(2)->child(1));
    // The selected row is F, the second key of the third group. A key stands for its whole group,
    // so the query becomes E and both keys are passed on.
    QTest::mouseClick(control<QPushButton>(window, "toWorkButton"), Qt::LeftButton);
    QCOMPARE(headingsUi().Edit1->text(), u"E"_qs);
    QCOMPARE(mainUi().Memo1->toPlainText(), u"E\nF\n"_qs);

    // Once the pick is applied, only the picked keys are grouped.
    importUi().Edit2->setText(u"75"_qs);
    QTest::mouseClick(importUi().Button2, Qt::LeftButton);
    // The label is checked after the window has been closed and opened again with the button, the
    // way a user gets to it after changing the pick.
    window->hide();
    QTest::mouseClick(open, Qt::LeftButton);
    // The limit itself is excluded: above 75 there are A with 100, B with 90 and C with 80.
    QCOMPARE(control<QLabel>(window, "keysLabel")->text(), u"Ключей: 3 (выбранные, частотность больше 75)"_qs);
}

void ClustersTest::stopKeepsWhatWasStored()
{
    TempFolders dirs;
    HttpsServer server;
    setUpWindows(dirs, server, designedKeys);
    const auto destroy = qScopeGuard(&destroyForms);
    QTest::mouseClick(control<QPushButton>(importWindow(), "Button5"), Qt::LeftButton);
    ClustersWindow *window = clustersWindow();
    // A second between requests leaves time to press the button before the third one goes out.
    control<QDoubleSpinBox>(window, "pauseBox")->setValue(1.0);
    // "Стоп" once two keys have their results, while it pauses before the third.
    QProgressBar *bar = control<QProgressBar>(window, "progressBar");
    // Declared ahead of the `connect` call so that the lambda can hold it by reference and
    // disconnect itself.
    QMetaObject::Connection once;
    once = connect(bar, &QProgressBar::valueChanged, window, [&](int done) {
        if (done != 2)
            return;
        // Disconnected before the screenshot and the click, so anything these set off can't enter
        // the handler a second time.
        disconnect(once);
        saveScreenshot(window, u"clusters-collecting"_qs);
        QTest::mouseClick(control<QPushButton>(window, "stopButton"), Qt::LeftButton);
    });
    clickAndWait(control<QPushButton>(window, "collectButton"));
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(searches(server), 2);
    // Each result is stored as it arrives and not at the end of the run, so stopping loses neither
    // of the two.
    QCOMPARE(storedRows(dirs.work(u"serp.sqlite"_qs)), 2);
    QVERIFY(control<QProgressBar>(window, "progressBar")->format().endsWith(u" · остановлено"_qs));
    QVERIFY(control<QPushButton>(window, "collectButton")->isEnabled());

    // The next run asks only for the other five.
    server.requests.clear();
    control<QDoubleSpinBox>(window, "pauseBox")->setValue(0);
    clickAndWait(control<QPushButton>(window, "collectButton"));
    QCOMPARE(Dialogs::shown(), QStringList());
    QVERIFY2(control<QLabel>(window, "failuresLabel")->text().isEmpty(),
             qPrintable(control<QLabel>(window, "failuresLabel")->text()));
    // The total remains 7: the keys kept from the stopped run are part of it and are counted as
    // cached.
    QCOMPARE(control<QProgressBar>(window, "progressBar")->format(), u"7 из 7 · из кэша: 2"_qs);
    QCOMPARE(searches(server), 5);
    QCOMPARE(storedRows(dirs.work(u"serp.sqlite"_qs)), 7);
}

void ClustersTest::readOnlyCacheIsAClearError()
{
    TempFolders dirs;
    HttpsServer server;
    // Mounted before the first collection, so that the database is created on this disk. Declared
    // after `dirs`, it is also destroyed before it.
    SmallDisks disk({dirs.work()});
    if (!disk.ok)
        QSKIP("no right to mount a small file system here");
    setUpWindows(dirs, server, designedKeys.first(3));
    const auto destroy = qScopeGuard(&destroyForms);
    QTest::mouseClick(control<QPushButton>(importWindow(), "Button5"), Qt::LeftButton);
    ClustersWindow *window = clustersWindow();
    clickAndWait(control<QPushButton>(window, "collectButton"));
    QCOMPARE(storedRows(dirs.work(u"serp.sqlite"_qs)), 3);

    // Only now, after a successful run: the database has to exist with its three rows so that the
    // failure is one of writing.
    disk.makeReadOnly();
    GridModel &grid = importGrid();
    // The heading and four keys. D is the only key without a stored result, so it is the only one
    // that has to be written.
    grid.setRowCount(5);
    grid.setCell(1, 4, u"D"_qs);
    grid.setCell(2, 4, u"70"_qs);
    clickAndWait(control<QPushButton>(window, "collectButton"));
    // Exactly one message for the failed store, not a series of them.
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString error = Dialogs::shown().first();
    QVERIFY2(error.startsWith(u"error: Выдача не сохранена в %1: "_qs.arg(dirs.work(u"serp.sqlite"_qs)))
                 && error.contains(u"readonly"_qs),
             qPrintable(error));
    // The earlier rows survive the failure and can still be read.
    QCOMPARE(storedRows(dirs.work(u"serp.sqlite"_qs)), 3);
    QVERIFY(control<QPushButton>(window, "collectButton")->isEnabled());
}

void ClustersTest::readOnlyCacheFileIsNotWritten()
{
    // A file without write permission stays as it is, even for root, who may write anything.
    TempFolders dirs;
    const QString path = dirs.work(u"serp.sqlite"_qs);
    {
        // The block destroys this cache before the permissions change, so the one opened below
        // meets a file that is already read-only.
        SerpCache cache(path);
        cache.store(u"A"_qs, u"xmlproxy"_qs, QDate::currentDate(), {u"https://a.example/"_qs});
    }
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = readBytes(path);
    SerpCache cache(path);
    // Reading must keep working on such a file. The row bears today's date and the limit is
    // yesterday, so it counts as fresh.
    QCOMPARE(cache.allFresh(u"xmlproxy"_qs, QDate::currentDate().addDays(-1)).value(u"A"_qs),
             QStringList{u"https://a.example/"_qs});
    const QString error =
        errorOf([&] { cache.store(u"B"_qs, u"xmlproxy"_qs, QDate::currentDate(), {u"https://b.example/"_qs}); });
    QVERIFY2(error.contains(u"readonly"_qs), qPrintable(error));
    // Compares the bytes and not the number of rows, so a change that leaves the rows alone would
    // be noticed too.
    QCOMPARE(readBytes(path), before);
}

void ClustersTest::commandLine()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "[search]\r\nxmlproxy_endpoint=" + server.base().toUtf8()
                                             + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n");
    const QHash<QString, QStringList> results = designedResults();
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        server.answer(searchPath(it.key()), {searchAnswer(it.value())});
    // One key always fails, which shows how a partial failure affects the other keys, the exit
    // code and the cache.
    server.answer(searchPath(u"сбой"_qs), {"oops", "text/xml", 500, "Internal Server Error"});
    // The program folder: the program itself (its folder holds Setting.ini and services.ini).
    QVERIFY(QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/lorvane"), dirs.program(u"lorvane"_qs)));
    // UTF-8 without a mark, a frequency after ";", a key without one, a repeat.
    writeBytes(dirs.work(u"keys.txt"_qs), u"A;100\nB;90\nC;80\nD;70\nE;60\nF;50\nH;40\nсбой\nA;100\n"_qs.toUtf8());
    const auto run = [&](const QStringList &args, QByteArray *out, QByteArray *err,
                         const QString &outFile = QString()) {
        QProcess process;
        process.setWorkingDirectory(dirs.work());
        // With a file given, standard output goes there and `out` comes back empty.
        if (!outFile.isEmpty())
            process.setStandardOutputFile(outFile);
        QEventLoop loop; // the server answers while the program runs
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(dirs.program(u"lorvane"_qs), args);
        loop.exec();
        *out = process.readAllStandardOutput();
        *err = process.readAllStandardError();
        // A crash gives -1, which can't be confused with the exit codes checked below: 0 for
        // success, 1 when a key failed, 2 when the command can't be carried out.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray out, err;
    // The exit code is 1 because of the one failed key; the groups of the other seven are written
    // nevertheless.
    QCOMPARE(run({u"--cluster"_qs, u"keys.txt"_qs, u"--method"_qs, u"hard"_qs, u"--shared"_qs, u"3"_qs}, &out, &err),
             1);
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    // The file has nine lines, but the repeated A is dropped, so the count runs to 8.
    QCOMPARE(lines.first(), u"[1/8] A — готово"_qs);
    QVERIFY(lines.contains(u"[8/8] сбой — ошибка: 127.0.0.1: HTTP/1.1 500 Internal Server Error"_qs));
    QCOMPARE(lines.last(), u"Групп: 3, ключей в группах: 7, из кэша: 0, ошибок: 1, CSV: clusters.csv"_qs);
    QCOMPARE(readTextFile(dirs.work(u"clusters.csv"_qs)).lines,
             (QStringList{u"группа;ключ;частотность"_qs, u"A;A;100"_qs, u"A;B;90"_qs, u"A;C;80"_qs, u"A;D;70"_qs,
                          u"E;E;60"_qs, u"E;F;50"_qs, u"H;H;40"_qs}));

    // From the cache, the CSV on standard output, the progress on standard error.
    server.requests.clear();
    QCOMPARE(run({u"--cluster"_qs, u"keys.txt"_qs, u"--shared"_qs, u"5"_qs, u"--out"_qs, u"-"_qs}, &out, &err), 1);
    // A failure isn't stored, so this key is asked for again on every run while the other seven
    // come from the cache.
    QCOMPARE(searches(server), 1); // only the key that failed
    // The text starts with the heading itself: on standard output there is no byte order mark.
    // Without `--method` the grouping is soft, which is why H is in A's group at a threshold of 5.
    QVERIFY(out.startsWith(u"группа;ключ;частотность\r\nA;A;100\r\nA;B;90\r\nA;H;40\r\nC;C;80\r\n"_qs.toUtf8()));
    QVERIFY(QString::fromUtf8(err).contains(u"[2/8] B — из кэша"_qs));
    // Standard output on a full disk: no success is claimed.
    QCOMPARE(run({u"--cluster"_qs, u"keys.txt"_qs, u"--out"_qs, u"-"_qs}, &out, &err, u"/dev/full"_qs), 2);
    // Every write to /dev/full fails for lack of space, so the program has to notice the failed
    // output and report it with code 2 instead of 1.
    QVERIFY2(
        QString::fromUtf8(err).contains(u"lorvane: не удалось записать стандартный вывод: No space left on device"_qs),
        err.constData());

    // The groups' CSV as a list for --batch: a brief per group, the group's keys its key phrases.
    writeBytes(dirs.work(u"stop.txt"_qs), "");
    writeBytes(dirs.work(u"stop-url.txt"_qs), ".example/\r\n"); // no page to read
    writeBytes(dirs.work(u"deletestop.txt"_qs), "");
    writeBytes(dirs.work(u"tz.txt"_qs), "[name]: [keys]");
    QVERIFY(QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe"), dirs.program(u"mystem.exe"_qs)));
    QVERIFY(QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), dirs.program(u"morphology"_qs)));
    QDir(dirs.program()).mkdir(u"tz"_qs);
    writeBytes(dirs.program(u"Setting.ini"_qs), "[Url]\r\ngalka=true\r\nkonkurenty=false\r\n");
    // clusters.csv is still the one from the first run, hard at 3, because the later runs wrote to
    // standard output. Hence three groups, the first with A, B, C and D.
    const int batchStatus = run({u"--batch"_qs, u"clusters.csv"_qs}, &out, &err);
    QVERIFY2(batchStatus == 0, (out + err).constData());
    QVERIFY2(err.isEmpty(), err.constData());
    QVERIFY2(out.startsWith(u"[1/3] A — готово"_qs.toUtf8()), out.constData());
    QCOMPARE(readBytes(dirs.program(u"tz/A.txt"_qs)), QByteArray("A\r\n: A\r\nB\r\nC\r\nD\r\n\r\n"));

    // Usage errors.
    QCOMPARE(run({u"--cluster"_qs, u"keys.txt"_qs, u"--shared"_qs, u"10"_qs}, &out, &err), 2);
    // 10 is just past the upper limit, and the message states the permitted range.
    QVERIFY(QString::fromUtf8(err).startsWith(u"lorvane: --shared: число от 2 до 9"_qs));
    QCOMPARE(run({u"--cluster"_qs, u"keys.txt"_qs, u"--method"_qs, u"fast"_qs}, &out, &err), 2);
    QCOMPARE(run({u"--cluster"_qs, u"keys.txt"_qs, u"--pause"_qs, u"nan"_qs}, &out, &err), 2);
    // "nan" can be read as a floating-point number, yet every comparison with it is false, so it
    // has to be turned down explicitly.
    QVERIFY(QString::fromUtf8(err).startsWith(u"lorvane: --pause: нужно число секунд от 0 до 86400, а не «nan»"_qs));
    QCOMPARE(run({u"--cluster"_qs, u"missing.txt"_qs}, &out, &err), 2);
    QVERIFY(QString::fromUtf8(err).startsWith(u"lorvane: Cannot open file"_qs));
    // `--method` has no meaning without `--cluster`, so it is rejected and not silently ignored.
    QCOMPARE(run({u"--method"_qs, u"hard"_qs}, &out, &err), 2);
}

// Provides `main` with the application object the windows need. The test class is declared in a
// .cpp file, so its meta-object code has to be included by hand after it.
QTEST_MAIN(ClustersTest)
#include "tst_clusters.moc"
