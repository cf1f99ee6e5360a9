/*
 * Exercises the text-file layer against real files in temporary folders: reading and writing with
 * an encoding, replacing bytes under a path, staging several files, and telling the code page of
 * user text. The data-driven tests fetch their inputs and expected results from rows filled by a
 * matching _data function. The file tests prepare a path, make one or more calls, then look at the
 * bytes, mode bits or folder listing left behind. Failures are captured as text with errorOf and
 * compared with the message a user would see. The encoding tests work on byte arrays in memory, so
 * they need no folder.
 */
#include "testsupport.h"
#include "text/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <sys/stat.h>
#include <thread>

// Lets QVariant hold a TextEncoding, which addColumn and QFETCH rely on. It has to stand at global
// scope and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(TextEncoding)

class TextFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs private slots as tests. A slot whose name ends in _data is not a test itself:
    // it is called first to fill the rows, and the slot without the suffix then runs once per row.
    // Renaming one of a pair without the other breaks the link.
    void read_data();
    void read();
    void writeBackKeepsEncodingAndUsesCrLf_data();
    void writeBackKeepsEncodingAndUsesCrLf();
    void missingFileMessage();
    void readOnlyTargetIsRefusedAndKept();
    void replaceKeepsPermissionBits();
    void longestNameIsWritten();
    void writesKeepWhatTheyName_data();
    void writesKeepWhatTheyName();
    void fifoIsWrittenThrough();
    void stagedFilesGoTogetherOrNotAtAll();
    void fullDeviceIsAnError();
    void unwritableFolderMessage();
    void codePageMatchesWindows1251AndRoundTrips();
    void utf8Validity_data();
    void utf8Validity();
    void userTextEncoding_data();
    void userTextEncoding();
    void otherCodePageTold_data();
    void otherCodePageTold();
};

void TextFileTest::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    const QStringList privet{u"привет"_qs, u"мир"_qs};
    QTest::newRow("utf-8 bom, crlf") << QByteArray("\xEF\xBB\xBF") + u"привет\r\nмир\r\n"_qs.toUtf8() << privet
                                     << TextEncoding::Utf8Bom;
    // Ten UTF-16 units (6 + 1 + 3) make the 20 bytes. The cast copies them in the memory order of
    // the host, so the row is little-endian only on a little-endian machine.
    QTest::newRow("utf-16 le bom, lf") << QByteArray("\xFF\xFE")
                                              + QByteArray(reinterpret_cast<const char *>(u"привет\nмир"), 20)
                                       << privet << TextEncoding::Utf16LE;
    // The length is given because the text holds a zero byte, where a plain literal would end: 2
    // bytes of mark, 12 for the first word, 2 for CR and 6 for the second make 22.
    QTest::newRow("utf-16 be bom, cr") << QByteArray("\xFE\xFF\x04\x3F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x00\x0D"
                                                     "\x04\x3C\x04\x38\x04\x40",
                                                     22)
                                       << privet << TextEncoding::Utf16BE;
    QTest::newRow("no bom is windows-1251")
        << QByteArray("\xEF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0") << privet << TextEncoding::Ansi;
    // These two bytes are valid UTF-8 for "м", yet they must come out as two characters. Without a
    // mark readTextFile settles on the code page; decodeUserText, tested further down, does
    // recognise unmarked UTF-8.
    QTest::newRow("utf-8 without bom is read as 1251")
        << QByteArray("\xD0\xBC") << QStringList{u"Рј"_qs} << TextEncoding::Ansi;
    // CR LF counts as one break, while a lone CR and a lone LF count as one each, so three breaks
    // give four lines.
    QTest::newRow("mixed line ends") << QByteArray("a\r\nb\rc\nd") << QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}
                                     << TextEncoding::Ansi;
    QTest::newRow("final break makes no line") << QByteArray("a\n") << QStringList{u"a"_qs} << TextEncoding::Ansi;
    QTest::newRow("empty middle line kept")
        << QByteArray("a\r\n\r\nb") << QStringList{u"a"_qs, QString(), u"b"_qs} << TextEncoding::Ansi;
    // A break ends a line rather than starting one: the first ends "a", the second ends an empty
    // line, and nothing follows it. By the same rule a file with just one break holds one empty
    // line.
    QTest::newRow("two final breaks make one empty line")
        << QByteArray("a\n\n") << QStringList{u"a"_qs, QString()} << TextEncoding::Ansi;
    QTest::newRow("lone break is one empty line") << QByteArray("\r\n") << QStringList{QString()} << TextEncoding::Ansi;
    QTest::newRow("empty file") << QByteArray() << QStringList() << TextEncoding::Ansi;
    QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << QStringList() << TextEncoding::Utf8Bom;
    // Repeated marks at the start are all dropped, so the first line compares equal to "[Url]"
    // with no invisible U+FEFF in front of it.
    QTest::newRow("three boms are one") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[Url]")
                                        << QStringList{u"[Url]"_qs} << TextEncoding::Utf8Bom;
    QTest::newRow("utf-16 le, two boms") << QByteArray("\xFF\xFE\xFF\xFE\x61\x00", 6) << QStringList{u"a"_qs}
                                         << TextEncoding::Utf16LE;
    // Only CR followed by LF is a pair. In the reverse order LF ends "a" and CR ends an empty
    // line, which gives three lines.
    QTest::newRow("lf cr is two breaks") << QByteArray("a\n\rb") << QStringList{u"a"_qs, QString(), u"b"_qs}
                                         << TextEncoding::Ansi;
}

void TextFileTest::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    // The folders are local, so each row starts without files from the row before.
    TempFolders dirs;
    writeBytes(dirs.work(u"f.txt"_qs), bytes);
    const TextFile file = readTextFile(dirs.work(u"f.txt"_qs));
    QCOMPARE(file.lines, lines);
    QCOMPARE(file.encoding, encoding);
}

void TextFileTest::writeBackKeepsEncodingAndUsesCrLf_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("written");
    // The last line gets a CR LF even where the original had no final break, so "b" at the end
    // becomes "b\r\n".
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF\xD0\xB0\nb") << QByteArray("\xEF\xBB\xBF\xD0\xB0\r\nb\r\n");
    // In UTF-16 each half of the line end is a full unit: the lone CR, 0D 00, becomes 0D 00 0A 00,
    // and 6 bytes grow to 8.
    QTest::newRow("utf-16 le") << QByteArray("\xFF\xFE\x30\x04\r\x00", 6)
                               << QByteArray("\xFF\xFE\x30\x04\r\x00\n\x00", 8);
    QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF\x04\x30", 4) << QByteArray("\xFE\xFF\x04\x30\x00\r\x00\n", 8);
    QTest::newRow("1251") << QByteArray("\xE0\rb\r") << QByteArray("\xE0\r\nb\r\n");
    // With no lines there is no line end to write, but the mark is still written, so the file
    // reads back with the same encoding.
    QTest::newRow("bom only stays bom only") << QByteArray("\xEF\xBB\xBF") << QByteArray("\xEF\xBB\xBF");
}

void TextFileTest::writeBackKeepsEncodingAndUsesCrLf()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, written);
    TempFolders dirs;
    const QString path = dirs.work(u"f.txt"_qs);
    writeBytes(path, original);
    const TextFile file = readTextFile(path);
    writeTextFile(path, file.lines, file.encoding);
    QCOMPARE(readBytes(path), written);
}

void TextFileTest::missingFileMessage()
{
    TempFolders dirs;
    const QString path = dirs.work(u"stop.txt"_qs);
    const QString error = errorOf([&] { readTextFile(path); });
    QCOMPARE(error, QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
}

void TextFileTest::readOnlyTargetIsRefusedAndKept()
{
    TempFolders dirs;
    const QString path = dirs.work(u"tz.txt"_qs);
    writeBytes(path, "old");
    // Only the file loses its write permission. The folder stays writable, so a rename over the
    // file could still succeed; the refusal must come from the mode of the file itself.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
    const QString error = errorOf([&] { writeTextFile(path, {u"new"_qs}, TextEncoding::Ansi); });
    QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". Permission denied").arg(path));
    QCOMPARE(readBytes(path), QByteArray("old"));
}

void TextFileTest::replaceKeepsPermissionBits()
{
    TempFolders dirs;
    const QString path = dirs.work(u"f.txt"_qs);
    writeBytes(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // The mode 0640 set just before is neither the 0600 usual for temporary files nor the 0644 a
    // umask of 022 gives, so it can survive only if the write carries it over.
    writeFileBytes(path, "new");
    QCOMPARE(readBytes(path), QByteArray("new"));
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // st_mode also holds the file type; the mask leaves the nine permission bits.
    QCOMPARE(info.st_mode & 0777, 0640u);
    // QDir::Hidden matters here: without it a leftover whose name begins with a dot would not be
    // listed.
    QCOMPARE(QDir(dirs.work()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"f.txt"_qs}); // no temporary left behind
}

void TextFileTest::writesKeepWhatTheyName_data()
{
    QTest::addColumn<QString>("link");   // what out.csv is a link to; empty: a plain file
    QTest::addColumn<QString>("target"); // the file that gets the bytes, from the working folder
    QTest::newRow("a plain file") << QString() << u"out.csv"_qs;
    QTest::newRow("a link to a file") << u"data/real.csv"_qs << u"data/real.csv"_qs;
    // The link dangles before the write. The write must create data/new.csv and leave the link in
    // place.
    QTest::newRow("a link not yet pointing anywhere") << u"data/new.csv"_qs << u"data/new.csv"_qs;
    // Two hops: out.csv leads to hop.csv, which leads to data/real.csv. Stopping after the first
    // would replace hop.csv with a plain file.
    QTest::newRow("a link to a link") << u"hop.csv"_qs << u"data/real.csv"_qs;
}

void TextFileTest::writesKeepWhatTheyName()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    TempFolders dirs;
    QDir(dirs.work()).mkdir(u"data"_qs);
    writeBytes(dirs.work(u"data/real.csv"_qs), "old");
    ::chmod(QFile::encodeName(dirs.work(u"data/real.csv"_qs)).constData(), 04750); // setuid, as an attacker leaves it
    // The stored target is relative, so it is resolved from the folder that holds the link,
    // whatever the current folder of the process is.
    QFile::link(u"data/real.csv"_qs, dirs.work(u"hop.csv"_qs));
    // In the plain row out.csv does not exist yet, so that row covers creating a file.
    if (!link.isEmpty())
        QVERIFY(QFile::link(link, dirs.work(u"out.csv"_qs)));
    writeFileBytes(dirs.work(u"out.csv"_qs), "new");
    QCOMPARE(readBytes(dirs.work(target)), QByteArray("new"));
    QCOMPARE(QFileInfo(dirs.work(u"out.csv"_qs)).isSymLink(), !link.isEmpty()); // a link stays a link
    struct stat info = {};
    ::stat(QFile::encodeName(dirs.work(target)).constData(), &info);
    // The mask covers setuid, setgid and sticky. In the rows that write to data/real.csv the mode
    // starts as 04750, so 04000 has to be gone afterwards.
    QCOMPARE(info.st_mode & 07000, 0u);
    // Looks beside the target of the link, not beside the link, for leftovers with this marker in
    // their names.
    QCOMPARE(QDir(dirs.work(u"data"_qs)).entryList(QDir::Files | QDir::Hidden).filter(u".lorvane-"_qs), QStringList());
}

void TextFileTest::fifoIsWrittenThrough()
{
    TempFolders dirs;
    const QByteArray fifo = QFile::encodeName(dirs.work(u"pipe"_qs));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    QByteArray received;
    // Opening a FIFO normally blocks until the other end is opened too, so reader and writer need
    // separate threads. readAll returns once the writer has closed its end.
    std::thread reader([&] {
        QFile in(QString::fromLocal8Bit(fifo));
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    writeFileBytes(dirs.work(u"pipe"_qs), "through the pipe");
    // Joining comes before the comparison: it makes sure the thread has finished with received,
    // which has no lock.
    reader.join();
    QCOMPARE(received, QByteArray("through the pipe"));
    QVERIFY(!QFileInfo(dirs.work(u"pipe"_qs)).isFile()); // still a FIFO
}

void TextFileTest::stagedFilesGoTogetherOrNotAtAll()
{
    TempFolders dirs;
    writeBytes(dirs.work(u"a.json"_qs), "old a");
    writeBytes(dirs.work(u"b.txt"_qs), "old b");
    {
        // The inner block is there for its end: files goes out of scope without commit(), and that
        // must discard the content already staged for a.json.
        StagedFiles files;
        files.stage(dirs.work(u"a.json"_qs), "new a");
        // The second cannot be written: the first stays as it was, and nothing is left beside it.
        QVERIFY(!errorOf([&] { files.stage(dirs.work(u"missing/b.txt"_qs), "new b"); }).isEmpty());
    }
    QCOMPARE(readBytes(dirs.work(u"a.json"_qs)), QByteArray("old a"));
    // The listing shows that no staged copy remains. The parentheses keep the comma inside the
    // braces from splitting the arguments of the macro.
    QCOMPARE(QDir(dirs.work()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"a.json"_qs, u"b.txt"_qs}));
    StagedFiles files;
    files.stage(dirs.work(u"a.json"_qs), "new a");
    files.stage(dirs.work(u"b.txt"_qs), "new b");
    QCOMPARE(readBytes(dirs.work(u"b.txt"_qs)), QByteArray("old b")); // nothing in place before commit()
    files.commit();
    QCOMPARE(readBytes(dirs.work(u"a.json"_qs)), QByteArray("new a"));
    QCOMPARE(readBytes(dirs.work(u"b.txt"_qs)), QByteArray("new b"));
}

void TextFileTest::fullDeviceIsAnError()
{
    // On Linux this device accepts being opened but fails each write with "no space left", which
    // gives a full disk without filling one.
    if (!QFileInfo::exists(u"/dev/full"_qs))
        QSKIP("no /dev/full here");
    QCOMPARE(errorOf([] { writeFileBytes(u"/dev/full"_qs, "bytes"); }),
             u"Cannot create file \"/dev/full\". No space left on device"_qs);
    QVERIFY(!QFileInfo(u"/dev/full"_qs).isFile()); // the device stays a device
}

void TextFileTest::longestNameIsWritten()
{
    // 125 Cyrillic letters and ".txt": 254 bytes, within the file system's 255.
    TempFolders dirs;
    // With 254 bytes used, one is left. A temporary name made by adding a longer suffix or prefix
    // to this name would exceed the limit and the write would fail.
    const QString path = dirs.work(QString(125, u'я') + u".txt"_qs);
    writeFileBytes(path, "brief");
    QCOMPARE(readBytes(path), QByteArray("brief"));
    QCOMPARE(QDir(dirs.work()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TextFileTest::unwritableFolderMessage()
{
    TempFolders dirs;
    const QString path = dirs.work(u"missing-folder/f.txt"_qs);
    const QString error = errorOf([&] { writeFileBytes(path, "x"); });
    // Only the fixed beginning with the path is compared; the reason from the system may vary. On
    // failure the whole message is printed.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)), qPrintable(error));
}

void TextFileTest::codePageMatchesWindows1251AndRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString ours = decodeAnsi(all);
    // An independent decoder serves as the reference for the table behind decodeAnsi.
    const QString icu = QStringDecoder("windows-1251").decode(all);
    for (int b = 0; b < 256; ++b) {
        // Windows-1251 assigns no character to 0x98, so decoders may differ on it. The round trip
        // below still includes it: decodeAnsi must give it a character that encodeAnsi turns back
        // into 0x98.
        if (b != 0x98)
            QCOMPARE(ours[b], icu[b]);
    }
    QCOMPARE(encodeAnsi(ours), all);
    // The euro sign has its own byte, 0x88; a character outside the code page becomes a question
    // mark.
    QCOMPARE(encodeAnsi(u"€ 日"_qs), QByteArray("\x88 ?"));
}

void TextFileTest::utf8Validity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ascii") << QByteArray("abc") << true;
    QTest::newRow("cyrillic") << u"окна"_qs.toUtf8() << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
    // 0xEE announces a three-byte sequence, but 0xEA is not a continuation byte.
    QTest::newRow("windows-1251") << QByteArray("\xEE\xEA\xED\xE0") << false;
    QTest::newRow("truncated") << QByteArray("\xD0") << false;
    // The bits spell 0x2F, the slash, which fits in one byte; UTF-8 allows only the shortest form.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false;
    // The bits spell U+D800, half of a UTF-16 pair and not a character in its own right.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    // The bits spell 0x110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
}

void TextFileTest::utf8Validity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidUtf8(bytes), valid);
}

void TextFileTest::userTextEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("badBytes");
    // Lines are counted from 1, so 0 stands for no bad byte.
    QTest::addColumn<int>("firstBadLine");
    const QString article =
        u"Пластиковые окна служат долго.\nМонтаж окон делают по ГОСТ.\nЦена окна складывается из профиля."_qs;
    QTest::newRow("UTF-8") << article.toUtf8() << article << 0 << 0;
    // "№" typed in Windows-1251 into a UTF-8 file: the file stays UTF-8, the byte becomes "�".
    QByteArray stray = article.toUtf8();
    stray.insert(stray.indexOf("Цена"), "\xB9 ");
    QTest::newRow("UTF-8 with a stray byte")
        << stray << QString(article).insert(article.indexOf(u"Цена"_qs), u"\uFFFD "_qs) << 1 << 3;
    QTest::newRow("Windows-1251") << encodeAnsi(article) << article << 0 << 0;
    QTest::newRow("Windows-1251, a word in Latin text")
        << encodeAnsi(u"Price: 500 руб."_qs) << u"Price: 500 руб."_qs << 0 << 0;
    // UTF-16 without a byte-order mark, as some Windows programs save a list.
    const auto utf16 = [](const QString &text, bool bigEndian) {
        QByteArray bytes;
        for (const QChar c : text) {
            // Splits the unit into its two bytes: "П", U+041F, gives 04 and 1F, appended as 1F 04
            // for little-endian.
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        return bytes;
    };
    QTest::newRow("UTF-16 LE without a mark") << utf16(article, false) << article << 0 << 0;
    QTest::newRow("UTF-16 BE without a mark") << utf16(article, true) << article << 0 << 0;
    // ASCII letters with zero bytes between them are also valid UTF-8, and no Cyrillic high byte
    // 04 helps, so a validity check alone would not tell this case.
    QTest::newRow("UTF-16 LE, Latin only")
        << utf16(u"windows 10\nprice"_qs, false) << u"windows 10\nprice"_qs << 0 << 0;
    // Half UTF-8, half Windows-1251: the code page wins when the bad bytes are many.
    QTest::newRow("mostly Windows-1251") << u"окно"_qs.toUtf8() + encodeAnsi(u" пластиковое окно"_qs)
                                         << decodeAnsi(u"окно"_qs.toUtf8() + encodeAnsi(u" пластиковое окно"_qs)) << 0
                                         << 0;
}

void TextFileTest::otherCodePageTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // An empty name means that no other code page is told and the text counts as Windows-1251.
    QTest::addColumn<QString>("codePage");
    const QString keys = u"пластиковые окна\nокна пвх цена\nкупить окна недорого\nмонтаж окон"_qs;
    // Capitals need rows of their own: KOI8-R keeps small letters where Windows-1251 has capitals
    // and the reverse, so correct text in capitals could pass for the other code page.
    const QString capitals = u"ОКНА ПВХ\nДВЕРИ МЕЖКОМНАТНЫЕ\nКУПИТЬ НЕДОРОГО"_qs;
    QTest::newRow("Windows-1251") << encodeAnsi(keys) << QString();
    QTest::newRow("Windows-1251 in capitals") << encodeAnsi(capitals) << QString();
    // Quotes, dashes and "№" lie below the Windows-1251 letters, at bytes that are letters in
    // IBM866: 0x97 is a dash in one and "Ч" in the other.
    QTest::newRow("Windows-1251 with quotes and dashes")
        << encodeAnsi(u"«Окна» — №1 в Москве\nдвери – недорого"_qs) << QString();
    for (const char *codePage : {"KOI8-R", "IBM866", "ISO-8859-5"}) {
        // encode() returns a lazy result; the QByteArray around it makes the actual bytes for the
        // column.
        QTest::addRow("%s", codePage) << QByteArray(QStringEncoder(codePage).encode(keys))
                                      << QString::fromLatin1(codePage);
        QTest::addRow("%s in capitals", codePage)
            << QByteArray(QStringEncoder(codePage).encode(capitals)) << QString::fromLatin1(codePage);
    }
    // Two words cannot tell one code page from another: they are read as Windows-1251.
    QTest::newRow("too short to tell") << QByteArray(QStringEncoder("KOI8-R").encode(u"хлеб"_qs)) << QString();
}

void TextFileTest::otherCodePageTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, codePage);
    QCOMPARE(otherCyrillicCodePage(bytes), codePage);
}

void TextFileTest::userTextEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, badBytes);
    QFETCH(int, firstBadLine);
    BadBytes bad;
    QCOMPARE(decodeUserText(bytes, nullptr, &bad), text);
    QCOMPARE(bad.count, badBytes);
    QCOMPARE(bad.firstLine, firstBadLine);
    if (badBytes > 0) {
        QCOMPARE(
            badBytesNote(u"/tmp/статья.txt"_qs, bad),
            u"Файл «/tmp/статья.txt» прочитан как UTF-8, но 1 байт не читается и заменён знаком «�»; первый — в строке 3"_qs);
    }
}

// Supplies a main() without a GUI application, so the tests need no display. The .moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_textfile.moc"
