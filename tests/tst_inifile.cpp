/*
 * Checks reading and writing single values of an INI file, down to the exact bytes on disk. Most
 * cases are table rows: a file's content, a section, a key and the expected value or the expected
 * new content. Writes are read back through a new IniFile object on the same path, so the value
 * has to come from the file.
 */
#include "testsupport.h"
#include "text/inifile.h"

#include <QFile>
#include <QTest>

class IniFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void write_data();
    void write();
    void utf16FileStaysUtf16();
    void refusedWriteMessage();
};

void IniFileTest::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QByteArray setting = "[Url]\r\nxml=https://a.example/?q=1\r\ngalka=true\r\n";
    QTest::newRow("plain") << setting << u"Url"_qs << u"galka"_qs << u"true"_qs;
    // The value holds an equals sign of its own, so only the first one in the line separates.
    QTest::newRow("value after first equals sign") << setting << u"Url"_qs << u"xml"_qs << u"https://a.example/?q=1"_qs;
    QTest::newRow("section and key ignore case") << setting << u"URL"_qs << u"GALKA"_qs << u"true"_qs;
    // A null QString compares equal to an empty one, so these rows do not tell an absent key from
    // an empty value.
    QTest::newRow("absent key") << setting << u"Url"_qs << u"papka"_qs << QString();
    QTest::newRow("absent section") << setting << u"Other"_qs << u"galka"_qs << QString();
    QTest::newRow("trimmed") << QByteArray("[Url]\n  galka  =   on  \n") << u"Url"_qs << u"galka"_qs << u"on"_qs;
    // Blanks are trimmed outside the quotes only; those inside belong to the value.
    QTest::newRow("double quotes removed") << QByteArray("[Url]\nk=\" a \"\n") << u"Url"_qs << u"k"_qs << u" a "_qs;
    QTest::newRow("single quotes removed") << QByteArray("[Url]\nk='a'\n") << u"Url"_qs << u"k"_qs << u"a"_qs;
    QTest::newRow("unmatched quotes stay") << QByteArray("[Url]\nk=\"a'\n") << u"Url"_qs << u"k"_qs << u"\"a'"_qs;
    // The same key stands in both sections, and the search for "b" must skip the 1 under [A].
    QTest::newRow("key in another section") << QByteArray("[A]\nk=1\n[B]\nk=2\n") << u"b"_qs << u"K"_qs << u"2"_qs;
    QTest::newRow("1251 value") << QByteArray("[Url]\nk=\xEE\xEA\xED\xEE\n") << u"Url"_qs << u"k"_qs << u"окно"_qs;
    // Asking for the name with its semicolon finds nothing either.
    QTest::newRow("comment line is no key") << QByteArray("[Url]\n;k=1\n") << u"Url"_qs << u";k"_qs << QString();
    // 3000 characters go in and the first 2047 come back, without an error.
    QTest::newRow("long value cut at 2047")
        << QByteArray("[Url]\nk=") + QByteArray(3000, 'x') << u"Url"_qs << u"k"_qs << QString(2047, u'x');
    // Blanks are allowed before the bracket, inside it and after it.
    QTest::newRow("section header with blanks") << QByteArray(" [ Url ] \nk=v\n") << u"Url"_qs << u"k"_qs << u"v"_qs;
}

void IniFileTest::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempFolders dirs;
    writeBytes(dirs.program(u"Setting.ini"_qs), file);
    QCOMPARE(IniFile(dirs.program(u"Setting.ini"_qs)).readString(section, key), value);
}

void IniFileTest::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("replace in place, others untouched")
        << QByteArray("; c\r\n[Url]\r\nversiya=1\r\nxml=old\r\ngalka=true\r\n") << u"Url"_qs << u"xml"_qs << u"new"_qs
        << QByteArray("; c\r\n[Url]\r\nversiya=1\r\nxml=new\r\ngalka=true\r\n");
    // The file's own XML stays as the name, but the blanks around the equals sign go when the line
    // is rewritten.
    QTest::newRow("key matched ignoring case keeps its spelling")
        << QByteArray("[url]\r\nXML = old\r\n") << u"Url"_qs << u"xml"_qs << u"v"_qs
        << QByteArray("[url]\r\nXML=v\r\n");
    // The new key goes after the last entry, before the blank line that parts the sections.
    QTest::newRow("append at end of its section")
        << QByteArray("[Url]\r\nversiya=1\r\n\r\n[Other]\r\na=b\r\n") << u"Url"_qs << u"papka"_qs << u"true"_qs
        << QByteArray("[Url]\r\nversiya=1\r\npapka=true\r\n\r\n[Other]\r\na=b\r\n");
    QTest::newRow("section appended at end of file") << QByteArray("[Other]\r\na=b\r\n") << u"Url"_qs << u"xml"_qs
                                                     << u"x"_qs << QByteArray("[Other]\r\na=b\r\n[Url]\r\nxml=x\r\n");
    QTest::newRow("empty section gets the key")
        << QByteArray("[Url]\r\n") << u"Url"_qs << u"k"_qs << u"v"_qs << QByteArray("[Url]\r\nk=v\r\n");
    // Every line gets the new ending, not just the changed one.
    QTest::newRow("lf file written with crlf")
        << QByteArray("[Url]\nk=1\n") << u"Url"_qs << u"k"_qs << u"2"_qs << QByteArray("[Url]\r\nk=2\r\n");
    QTest::newRow("cyrillic in 1251") << QByteArray("[Url]\r\n") << u"Url"_qs << u"k"_qs << u"да"_qs
                                      << QByteArray("[Url]\r\nk=\xE4\xE0\r\n");
    // Three marks are read and one is written back. The key goes under the first line's section,
    // ahead of the odd second line, which is kept and given a line ending.
    QTest::newRow("repeated byte-order marks: the section is the first line's")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[Url]\n[][]") << u"Url"_qs << u"galka"_qs << u"true"_qs
        << QByteArray("\xEF\xBB\xBF[Url]\r\ngalka=true\r\n[][]\r\n");
}

void IniFileTest::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TempFolders dirs;
    const QString path = dirs.program(u"Setting.ini"_qs);
    writeBytes(path, before);
    IniFile(path).writeString(section, key, value);
    // Bytes are compared, not text, so line endings, marks and encoding count as well.
    QCOMPARE(readBytes(path), after);
    QCOMPARE(IniFile(path).readString(section, key), value);
}

void IniFileTest::utf16FileStaysUtf16()
{
    TempFolders dirs;
    const QString path = dirs.program(u"Setting.ini"_qs);
    const QString text = u"[Url]\r\nxml=окно\r\n"_qs;
    // utf16() gives two-byte units, hence size() * 2 bytes. They are in the machine's own order,
    // which fits the FF FE mark on a little-endian one.
    writeBytes(path,
               QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    QCOMPARE(IniFile(path).readString(u"Url"_qs, u"xml"_qs), u"окно"_qs);
    IniFile(path).writeString(u"Url"_qs, u"galka"_qs, u"true"_qs);
    const QString expected = u"[Url]\r\nxml=окно\r\ngalka=true\r\n"_qs;
    // The mark appears once and the added line is in UTF-16 too; a line in another encoding would
    // break the rest of the file.
    QCOMPARE(readBytes(path), QByteArray("\xFF\xFE")
                                  + QByteArray(reinterpret_cast<const char *>(expected.utf16()), expected.size() * 2));
}

void IniFileTest::refusedWriteMessage()
{
    TempFolders dirs;
    const QString path = dirs.program(u"Setting.ini"_qs);
    writeBytes(path, "[Url]\r\nxml=a\r\n");
    // Taking away the write permission makes the write fail. The error must name the path, and the
    // old content must still be there in full.
    QFile::setPermissions(path, QFile::ReadOwner);
    const QString error = errorOf([&] { IniFile(path).writeString(u"Url"_qs, u"xml"_qs, u"b"_qs); });
    QCOMPARE(error, u"Unable to write to "_qs + path);
    QCOMPARE(readBytes(path), QByteArray("[Url]\r\nxml=a\r\n"));
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_inifile.moc"
