#include "error.h"
#include "morphology/lemmatiser.h"
#include "morphology/morphology.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>
#include <memory>

namespace {

const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

const QStringList dictionaryFiles{u"meta.json"_qs,
                                  u"words.dawg"_qs,
                                  u"paradigms.array"_qs,
                                  u"suffixes.json"_qs,
                                  u"gramtab-opencorpora-int.json"_qs,
                                  u"p_t_given_w.intdawg"_qs,
                                  u"prediction-suffixes-0.dawg"_qs,
                                  u"prediction-suffixes-1.dawg"_qs,
                                  u"prediction-suffixes-2.dawg"_qs};

QHash<QString, QByteArray> dictionaryBytes()
{
    QHash<QString, QByteArray> files;
    for (const QString &name : dictionaryFiles)
        files.insert(name, readBytes(dictionary + u'/' + name));
    return files;
}

} // namespace

class MorphologyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void firstLemma_data();
    void firstLemma();
    void answerLines_data();
    void answerLines();
    void answerLinesGiveFirstLemmaToTheBridge();
    void brokenDictionaryIsAClearError_data();
    void brokenDictionaryIsAClearError();
    void corruptedWordsNeverCrash();
    void linksInACircleAreACorruptedFile_data();
    void linksInACircleAreACorruptedFile();

private:
    std::unique_ptr<Morphology> m_morphology;
};

void MorphologyTest::initTestCase()
{
    m_morphology = std::make_unique<Morphology>(dictionary);
}

void MorphologyTest::firstLemma_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("lemma");
    // The forms a spelling dictionary got wrong.
    QTest::newRow("окон") << u"окон"_qs << u"окно"_qs;
    QTest::newRow("пластиковых") << u"пластиковых"_qs << u"пластиковый"_qs;
    QTest::newRow("людей") << u"людей"_qs << u"человек"_qs;
    QTest::newRow("детей") << u"детей"_qs << u"ребенок"_qs;
    QTest::newRow("имён") << u"имён"_qs << u"имя"_qs;
    QTest::newRow("были") << u"были"_qs << u"быть"_qs;
    QTest::newRow("ваших") << u"ваших"_qs << u"ваш"_qs;
    QTest::newRow("наших") << u"наших"_qs << u"наш"_qs;
    QTest::newRow("этих") << u"этих"_qs << u"этот"_qs;
    QTest::newRow("сокеты") << u"сокеты"_qs << u"сокет"_qs;
    QTest::newRow("подкоманда") << u"подкоманда"_qs << u"подкоманда"_qs;
    QTest::newRow("репозиториями") << u"репозиториями"_qs << u"репозиторий"_qs;
    // Tied in the dictionary ("статей" of "стать" and "статья" with one tag):
    // the lemma met more in real text. A noun met almost only in the plural
    // ("денег", which OpenCorpora files under "деньга") takes its plural.
    QTest::newRow("статей") << u"статей"_qs << u"статья"_qs;
    QTest::newRow("денег") << u"денег"_qs << u"деньги"_qs;
    QTest::newRow("деньгами") << u"деньгами"_qs << u"деньги"_qs;
    // A name whose text counts come from forms shared with another name is no plural noun.
    QTest::newRow("евгения: not евгении") << u"евгения"_qs << u"евгения"_qs;
    QTest::newRow("часов: час, not часы") << u"часов"_qs << u"час"_qs;
    QTest::newRow("пришли: прийти, not прислать") << u"пришли"_qs << u"прийти"_qs;
    QTest::newRow("море: море, not мор") << u"море"_qs << u"море"_qs;
    QTest::newRow("мой: мой, not мыть") << u"мой"_qs << u"мой"_qs;
    // Within a third of the likeliest reading's probability, text counts decide.
    QTest::newRow("рот: not рота") << u"рот"_qs << u"рот"_qs;
    QTest::newRow("утку: утка, not уткать") << u"утку"_qs << u"утка"_qs;
    QTest::newRow("спирали: спираль, not спирать") << u"спирали"_qs << u"спираль"_qs;
    // Ordinal numerals, which OpenCorpora files under the cardinal, are their own.
    QTest::newRow("первый") << u"первый"_qs << u"первый"_qs;
    QTest::newRow("первых") << u"первых"_qs << u"первый"_qs;
    QTest::newRow("второй") << u"второй"_qs << u"второй"_qs;
    QTest::newRow("третьего") << u"третьего"_qs << u"третий"_qs;
    // Readings the dictionary files under another word are their own: superlatives
    // (not the positive), patronymics (not the first name), feminine surnames, the
    // spelling in -нье; a word whose paradigm starts with an abbreviation or a
    // participle is named by its full form or its infinitive.
    QTest::newRow("лучших") << u"лучших"_qs << u"лучший"_qs;
    QTest::newRow("наилучших: its own series") << u"наилучших"_qs << u"наилучший"_qs;
    QTest::newRow("крупнейшего") << u"крупнейшего"_qs << u"крупнейший"_qs;
    QTest::newRow("ивановичем") << u"ивановичем"_qs << u"иванович"_qs;
    QTest::newRow("алексеевны") << u"алексеевны"_qs << u"алексеевна"_qs;
    QTest::newRow("астаховой") << u"астаховой"_qs << u"астахова"_qs;
    QTest::newRow("знаньи") << u"знаньи"_qs << u"знанье"_qs;
    QTest::newRow("счастья: счастье, not счастие") << u"счастья"_qs << u"счастье"_qs;
    QTest::newRow("сборниками: not сб") << u"сборниками"_qs << u"сборник"_qs;
    QTest::newRow("месяцев: not мес") << u"месяцев"_qs << u"месяц"_qs;
    QTest::newRow("содержит: not содержимый") << u"содержит"_qs << u"содержать"_qs;
    // An adjective tied with the participle it grew from is the adjective; a plain
    // participle still gives its verb (below).
    QTest::newRow("следующие") << u"следующие"_qs << u"следующий"_qs;
    QTest::newRow("данном") << u"данном"_qs << u"данный"_qs;
    // Stress marks are no part of the word; ordinals in digits are ordinals.
    QTest::newRow("stress mark") << u"Тюме\u0301нь"_qs << u"тюмень"_qs;
    QTest::newRow("1960-х") << u"1960-х"_qs << u"1960-й"_qs;
    QTest::newRow("5-я") << u"5-я"_qs << u"5-й"_qs;
    QTest::newRow("293-м") << u"293-м"_qs << u"293-й"_qs;
    QTest::newRow("12-х: двенадцатых") << u"12-х"_qs << u"12-й"_qs;
    // Readings almost never meant rank last: an abbreviation ("им" as "имя"),
    // a noun made from an adjective when it is rarer ("новое" for "новые");
    // one the dictionary makes much the likelier stays ("в целом").
    QTest::newRow("им: он, not имя") << u"им"_qs << u"он"_qs;
    QTest::newRow("новые") << u"новые"_qs << u"новый"_qs;
    QTest::newRow("целом") << u"целом"_qs << u"целое"_qs;
    QTest::newRow("an abbreviation that is all there is") << u"км"_qs << u"километр"_qs;
    // A conjunction, particle or adverb that is also a form of a pronoun is named by
    // the pronoun; one that is not stays itself.
    QTest::newRow("то: тот") << u"то"_qs << u"тот"_qs;
    QTest::newRow("тем: тот") << u"тем"_qs << u"тот"_qs;
    QTest::newRow("чем: что") << u"чем"_qs << u"что"_qs;
    QTest::newRow("всего: весь") << u"всего"_qs << u"весь"_qs;
    QTest::newRow("так") << u"так"_qs << u"так"_qs;
    // A pronoun that is a pronoun adjective's neuter used alone is named by the
    // adjective in its other cases; its own nominative stays.
    QTest::newRow("этого: этот") << u"этого"_qs << u"этот"_qs;
    QTest::newRow("этом: этот") << u"этом"_qs << u"этот"_qs;
    QTest::newRow("это") << u"это"_qs << u"это"_qs;
    // An adverb that is a noun's instrumental is named by the noun, unless the text
    // uses the word mostly as the adverb.
    QTest::newRow("зимой: зима") << u"зимой"_qs << u"зима"_qs;
    QTest::newRow("ночью: ночь") << u"ночью"_qs << u"ночь"_qs;
    QTest::newRow("шепотом, written without ё: шепот") << u"шепотом"_qs << u"шепот"_qs;
    QTest::newRow("потом: not пот") << u"потом"_qs << u"потом"_qs;
    QTest::newRow("рядом: not ряд") << u"рядом"_qs << u"рядом"_qs;
    // A parenthetical that is a verb's indicative, read about as often as the verb, is named
    // by the verb; one read mostly as a set phrase stays, and "пожалуй" has no indicative.
    QTest::newRow("значит: значить") << u"значит"_qs << u"значить"_qs;
    QTest::newRow("разумеется") << u"разумеется"_qs << u"разумеется"_qs;
    QTest::newRow("пожалуй: not пожаловать") << u"пожалуй"_qs << u"пожалуй"_qs;
    // Predicatives keep the full adjective, as short forms do.
    QTest::newRow("должен") << u"должен"_qs << u"должный"_qs;
    QTest::newRow("нужно: not the predicative") << u"нужно"_qs << u"нужный"_qs;
    QTest::newRow("видно: not the predicative") << u"видно"_qs << u"видный"_qs;
    // Nouns of each declension, and one of the ten in -мя.
    QTest::newRow("first declension") << u"земле"_qs << u"земля"_qs;
    QTest::newRow("second declension, masculine") << u"столом"_qs << u"стол"_qs;
    QTest::newRow("second declension, neuter") << u"окнами"_qs << u"окно"_qs;
    QTest::newRow("third declension") << u"тетради"_qs << u"тетрадь"_qs;
    QTest::newRow("noun in -мя") << u"имени"_qs << u"имя"_qs;
    QTest::newRow("capitalised") << u"Москве"_qs << u"москва"_qs;
    // Adjectives, comparatives and short forms give the full adjective.
    QTest::newRow("adjective") << u"красного"_qs << u"красный"_qs;
    QTest::newRow("comparative") << u"красивее"_qs << u"красивый"_qs;
    QTest::newRow("suppletive comparative") << u"лучше"_qs << u"хороший"_qs;
    QTest::newRow("short form") << u"красива"_qs << u"красивый"_qs;
    // Verbs; participles and verbal adverbs give the infinitive.
    QTest::newRow("verb") << u"пишет"_qs << u"писать"_qs;
    QTest::newRow("verb, past") << u"шли"_qs << u"идти"_qs;
    QTest::newRow("active participle") << u"читающий"_qs << u"читать"_qs;
    QTest::newRow("passive participle") << u"написанное"_qs << u"написать"_qs;
    QTest::newRow("verbal adverb, perfective") << u"прочитав"_qs << u"прочитать"_qs;
    QTest::newRow("verbal adverb, imperfective") << u"читая"_qs << u"читать"_qs;
    // Pronouns and numerals.
    QTest::newRow("personal pronoun") << u"нами"_qs << u"мы"_qs;
    QTest::newRow("pronoun, oblique") << u"ней"_qs << u"она"_qs;
    QTest::newRow("numeral") << u"двух"_qs << u"два"_qs;
    QTest::newRow("numeral, instrumental") << u"пятью"_qs << u"пять"_qs;
    // "ё" and "е" are one letter in a lemma, and either finds the word.
    QTest::newRow("ё in the word") << u"чёрный"_qs << u"черный"_qs;
    QTest::newRow("е for ё") << u"черного"_qs << u"черный"_qs;
    QTest::newRow("ё in the lemma") << u"елки"_qs << u"елка"_qs;
    // Hyphenated words: whole when known, else by the last part.
    QTest::newRow("hyphenated, known") << u"кто-то"_qs << u"кто-то"_qs;
    QTest::newRow("hyphenated, last part") << u"интернет-магазина"_qs << u"интернет-магазин"_qs;
}

void MorphologyTest::firstLemma()
{
    QFETCH(QString, word);
    QFETCH(QString, lemma);
    const QList<Lemma> lemmas = m_morphology->lemmas(word);
    QVERIFY2(!lemmas.isEmpty(), qPrintable(word));
    QCOMPARE(lemmas.first().text, lemma);
    QVERIFY(!lemmas.first().guessed);
}

void MorphologyTest::answerLines_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("line");
    QTest::newRow("two lemmas, likeliest first") << u"стали"_qs << u"стали{стать|сталь}"_qs;
    QTest::newRow("likeliest first again") << u"были"_qs << u"были{быть|быль}"_qs;
    QTest::newRow("one lemma, case kept in the word") << u"Купил"_qs << u"Купил{купить}"_qs;
    QTest::newRow("guessed from the ending") << u"фывап"_qs << u"фывап{фывап?|фывапый?}"_qs;
    QTest::newRow("a cardinal in digits is no ordinal") << u"2-х"_qs << u"2-х{2-х??}"_qs;
    QTest::newRow("guessed verb") << u"забанить"_qs << u"забанить{забанить?}"_qs;
    // A name is itself before the genitive plural, short form or imperative its ending suggests.
    QTest::newRow("zero ending: the name first") << u"Оруэлл"_qs << u"Оруэлл{оруэлл?|оруэлла?}"_qs;
    QTest::newRow("short adjective: the name first") << u"Роден"_qs << u"Роден{роден?|родный?|родня?}"_qs;
    QTest::newRow("short participle: the name first") << u"Шеридан"_qs << u"Шеридан{шеридан?|шеридать?|шериданный?}"_qs;
    QTest::newRow("a first name's genitive plural: the surname first")
        << u"Сатпаев"_qs << u"Сатпаев{сатпаев?|сатпай?}"_qs;
    QTest::newRow("a feminine genitive plural: the name first") << u"Плиний"_qs << u"Плиний{плиний?|плиния?}"_qs;
    QTest::newRow("an imperative: the name first") << u"Хартли"_qs << u"Хартли{хартли?|хартлить?|хартля?}"_qs;
    // A lone letter known only as an abbreviation of a noun or adjective: itself first (an initial).
    QTest::newRow("an initial before the abbreviations") << u"Н"_qs << u"Н{н|наш|наука}"_qs;
    QTest::newRow("a unit's letter before the unit") << u"м"_qs << u"м{м|метр|масса}"_qs;
    QTest::newRow("an adverb's abbreviation stays") << u"д"_qs << u"д{далее|дом}"_qs;
    QTest::newRow("a preposition stays") << u"в"_qs << u"в{в|век}"_qs;
    QTest::newRow("zero ending, ё kept out") << u"Шевелёв"_qs << u"Шевелёв{шевелев?|шевелева?|шевелевый?}"_qs;
    QTest::newRow("too short to guess") << u"пвх"_qs << u"пвх{пвх??}"_qs;
    QTest::newRow("digits") << u"2"_qs << u"2{2??}"_qs;
    QTest::newRow("latin") << u"SEO"_qs << u"SEO{seo??}"_qs;
}

void MorphologyTest::answerLines()
{
    QFETCH(QString, word);
    QFETCH(QString, line);
    QCOMPARE(m_morphology->answerLine(word), line);
}

void MorphologyTest::answerLinesGiveFirstLemmaToTheBridge()
{
    QByteArray answer;
    for (const QString &word : {u"стали"_qs, u"фывап"_qs, u"2"_qs, u"окон"_qs})
        answer += (m_morphology->answerLine(word) + u'\n').toUtf8();
    QCOMPARE(lemmasOfAnswer(answer).entries(), (QStringList{u"2"_qs, u"окно"_qs, u"стать"_qs, u"фывап"_qs}));
}

void MorphologyTest::brokenDictionaryIsAClearError_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // null: the file is missing
    QTest::addColumn<QString>("message");
    QTest::newRow("no words") << u"words.dawg"_qs << QByteArray() << u"words.dawg: нет файла"_qs;
    QTest::newRow("truncated words") << u"words.dawg"_qs << QByteArray("\x10\x00\x00\x00\x01\x02", 6)
                                     << u"words.dawg: файл повреждён"_qs;
    QTest::newRow("empty probabilities") << u"p_t_given_w.intdawg"_qs << QByteArray("") << u"файл повреждён"_qs;
    QTest::newRow("truncated paradigms") << u"paradigms.array"_qs << QByteArray("\xB8\x0C\x24\x00\x01", 5)
                                         << u"paradigms.array: файл повреждён"_qs;
    QTest::newRow("suffixes not JSON") << u"suffixes.json"_qs << QByteArray("[\"a\", ") << u"не список JSON"_qs;
    QTest::newRow("suffixes of numbers") << u"suffixes.json"_qs << QByteArray("[\"\", 1]") << u"не список JSON"_qs;
    QTest::newRow("gramtab cut in a tag") << u"gramtab-opencorpora-int.json"_qs << QByteArray("[\"NOUN,an")
                                          << u"gramtab-opencorpora-int.json: не список JSON"_qs;
    QTest::newRow("text after the list") << u"suffixes.json"_qs << QByteArray("[\"\"] ]") << u"не список JSON"_qs;
    QTest::newRow("another format") << u"meta.json"_qs << QByteArray("[[\"format_version\", \"3.0\"]]")
                                    << u"формат 3.0, нужен 2.4"_qs;
}

void MorphologyTest::brokenDictionaryIsAClearError()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QHash<QString, QByteArray> files = dictionaryBytes();
    if (bytes.isNull())
        files.remove(file);
    else
        files[file] = bytes;
    const QString error = errorOf([&] { Morphology(files, u"/dict"_qs); });
    QVERIFY2(error.startsWith(u"Словарь морфологии: "_qs) && error.contains(message), qPrintable(error));
}

void MorphologyTest::corruptedWordsNeverCrash()
{
    // Whole sizes, garbage inside: the walks stay within the bytes and end.
    QHash<QString, QByteArray> files = dictionaryBytes();
    for (const QString &name : {u"words.dawg"_qs, u"p_t_given_w.intdawg"_qs, u"prediction-suffixes-0.dawg"_qs}) {
        QByteArray &bytes = files[name];
        const qsizetype units = qFromLittleEndian<quint32>(bytes.constData());
        for (qsizetype i = 4; i < 4 + 4 * units; i += 7) // the units, not the counts
            bytes[i] = char(bytes[i] ^ 0x5A);
    }
    const Morphology broken(files, u"/dict"_qs);
    for (const QString &word : {u"окон"_qs, u"стали"_qs, u"фывапого"_qs, u"интернет-магазина"_qs, u"елка"_qs}) {
        // An answer, or the error that names the broken file.
        const QString error = errorOf([&] { (void)broken.answerLine(word); });
        QVERIFY2(error == u"(no error)"_qs || error.endsWith(u".dawg: файл повреждён"_qs), qPrintable(error));
    }
}

namespace {

// A DAWG of dawgdic's layout, unit by unit: the word "а" (Windows-1251)
// leads to two values "x" and "y", and the guide's sibling links are set
// by the caller.
QByteArray dawgWithSiblings(uchar afterX, uchar afterY)
{
    // Root 0 (offset 0) --0xE0--> 224 (offset 0x20) --0x01--> 193 (offset 0)
    // --'x'--> 185 and --'y'--> 184, both ends of keys.
    QList<quint32> units(225, 0);
    units[224] = (0x20u << 10) | 0xE0;
    units[193] = 0x01;
    units[185] = 0x100 | 'x';
    units[184] = 0x100 | 'y';
    QList<std::pair<uchar, uchar>> guide(units.size(), {0, 0}); // first child, next sibling
    guide[0].first = 0xE0;
    guide[224].first = 0x01;
    guide[193].first = 'x';
    guide[185].second = afterX;
    guide[184].second = afterY;
    QByteArray bytes;
    const auto put = [&bytes](quint32 value) { bytes.append(reinterpret_cast<const char *>(&value), 4); };
    put(quint32(units.size()));
    for (const quint32 unit : units)
        put(qToLittleEndian(unit));
    put(quint32(guide.size()));
    for (const auto &[child, sibling] : guide)
        bytes.append(char(child)).append(char(sibling));
    return bytes;
}

} // namespace

void MorphologyTest::linksInACircleAreACorruptedFile_data()
{
    QTest::addColumn<uchar>("afterX");
    QTest::addColumn<uchar>("afterY");
    QTest::addColumn<QStringList>("keys"); // empty: the file is corrupted
    QTest::newRow("sound: x, then y") << uchar('y') << uchar(0) << QStringList{u"x"_qs, u"y"_qs};
    QTest::newRow("y leads back to x") << uchar('y') << uchar('x') << QStringList();
    QTest::newRow("x leads to itself") << uchar('x') << uchar(0) << QStringList();
}

void MorphologyTest::linksInACircleAreACorruptedFile()
{
    QFETCH(uchar, afterX);
    QFETCH(uchar, afterY);
    QFETCH(QStringList, keys);
    const QByteArray bytes = dawgWithSiblings(afterX, afterY);
    Dawg dawg;
    QVERIFY(dawg.load(bytes));
    quint32 values = Dawg::root;
    QVERIFY(dawg.follow(QByteArrayView("\xE0\x01"), values));
    QStringList found;
    const bool sound = dawg.complete(values, [&](QByteArrayView key) {
        found << QString::fromLatin1(key);
        return found.size() < 100; // the walk must end by itself before this
    });
    QCOMPARE(sound, !keys.isEmpty());
    if (sound)
        QCOMPARE(found, keys);

    // The analyser fails with the clear error; mystem.exe walks no circle.
    QHash<QString, QByteArray> files = dictionaryBytes();
    files[u"words.dawg"_qs] = bytes;
    const Morphology morphology(files, u"/dict"_qs);
    const QString error = errorOf([&] { (void)morphology.lemmas(u"а"_qs); });
    QCOMPARE(error, sound ? u"(no error)"_qs : u"Словарь морфологии: /dict/words.dawg: файл повреждён"_qs);
}

QTEST_GUILESS_MAIN(MorphologyTest)
#include "tst_morphology.moc"
