/*
 * Finds the dictionary forms of Russian words from a compiled dictionary, and guesses those of
 * words it does not hold. load() reads the tables once, in an order that lets the paradigms be
 * checked against the tables before them. A word goes through parses(), which asks known() and,
 * failing that, predicted(), both turning a pair of paradigm and form numbers into a lemma by
 * normalForm(); byProbability() then puts the likeliest analysis first. lemmas(), readings() and
 * answerLine() reshape that list, and analyserAnswer() joins the lines for a whole text.
 */
#include "morphology.h"

#include "error.h"
#include "textfile.h"
#include "words.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <optional>

namespace {

// Parts of speech that are a closed class: never guessed for an unknown word.
const QList<QByteArray> closedClasses{"NUMR", "NPRO", "PRED", "PREP", "CONJ", "PRCL", "INTJ", "Apro"};

// The part of speech a tag begins with: "PREP" of "PREP", "NOUN" of "NOUN,anim,masc sing,nomn".
QByteArray partOfSpeech(const QByteArray &tag)
{
    qsizetype end = 0;
    while (end < tag.size() && tag[end] != ',' && tag[end] != ' ')
        ++end;
    return tag.first(end);
}

// A shorter unknown word is not guessed.
constexpr int shortestGuessedWord = 4;
// "е" and "ё" in Windows-1251.
constexpr char yeByte = '\xE5';
constexpr char yoByte = '\xB8';

QString dictionaryError(const QString &path, const QString &what)
{
    return QStringLiteral("Словарь морфологии: %1: %2").arg(QDir::toNativeSeparators(path), what);
}

bool isLetters(const QString &form)
{
    return !form.isEmpty() && std::all_of(form.cbegin(), form.cend(), [](QChar c) { return c.isLetter(); });
}

// Spellings that differ only in "ё" become equal, which lets lemmas() merge them. The parameter is
// a copy, so the caller's lemma stays as it is.
QString withoutYo(QString lemma)
{
    return lemma.replace(u'ё', u'е');
}

// The numbers of a value: each stored in two bytes, neither of them 0x00
// (a DAWG key cannot hold one): ((first ^ 1) << 6) + (second >> 1).
std::optional<std::array<quint16, 3>> numbers(QByteArrayView value, int count)
{
    if (value.size() != 2 * count)
        return std::nullopt;
    std::array<quint16, 3> found{};
    for (int i = 0; i < count; ++i) {
        const auto high = uchar(value[2 * i]), low = uchar(value[2 * i + 1]);
        // The bytes 5 and 88 give ((5 ^ 1) << 6) + (88 >> 1) = 256 + 44 = 300. The lowest bit of
        // the second byte is dropped, so 89 gives the same.
        found[size_t(i)] = quint16(((high ^ 1u) << 6) + (low >> 1));
    }
    return found;
}

// Calls found(fixedKey, values) for each key of the DAWG that equals `key`
// (Windows-1251, as the dictionary's keys are written) with any "е" read as
// "ё", and that has values: the key as it is first, then the variants, the
// earlier a replacement the sooner. `fixed` holds the key's start as fixed so far.
template <typename Found>
void similarKeys(const Dawg &dawg, QByteArrayView key, qsizetype from, quint32 index, QByteArray &fixed,
                 const Found &found)
{
    const qsizetype fixedLength = fixed.size();
    quint32 end = index;
    // The byte 0x01 parts a key from its values, so a key that is merely the start of longer ones
    // is not reported.
    if (dawg.follow(key.sliced(from), end) && dawg.follow('\x01', end)) {
        fixed.append(key.sliced(from));
        found(fixed, end);
        fixed.truncate(fixedLength);
    }
    // Tries "ё" for each "е" in turn, then goes on with the "е" as written: for "еже" the order is
    // "еже", "ёже", "ёжё", "ежё", as far as the DAWG has them. `fixed` is cut back after each
    // branch, since all of them share it.
    for (qsizetype at = from; at < key.size(); ++at) {
        if (key[at] == yeByte) {
            quint32 replaced = index;
            if (dawg.follow(yoByte, replaced)) {
                fixed.append(key.sliced(from, at - from)).append(yoByte);
                similarKeys(dawg, key, at + 1, replaced, fixed, found);
                fixed.truncate(fixedLength);
            }
        }
        // No key goes on with the letter as written, so no later replacement can match either.
        if (!dawg.follow(key[at], index))
            return;
    }
}

} // namespace

Morphology::Morphology(const QString &folder) : m_folder(folder)
{
    load([this](const QString &name) { return mapFile(name); });
}

Morphology::Morphology(const QHash<QString, QByteArray> &files, const QString &folder)
    : m_folder(folder), m_givenFiles(files)
{
    load([this](const QString &name) {
        const auto found = m_givenFiles.constFind(name);
        if (found == m_givenFiles.constEnd())
            throw Error(dictionaryError(path(name), QStringLiteral("нет файла")));
        return QByteArrayView(*found);
    });
}

Morphology::~Morphology() = default;

QString Morphology::path(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

QByteArrayView Morphology::mapFile(const QString &name)
{
    auto file = std::make_unique<QFile>(path(name));
    if (!file->open(QIODevice::ReadOnly))
        throw Error(dictionaryError(path(name), file->errorString()));
    const qint64 size = file->size();
    // A file of no bytes cannot be mapped; the empty view leaves the report to the reader, as when
    // readParadigms() finds no count and calls the file damaged.
    if (size == 0)
        return QByteArrayView();
    const uchar *bytes = file->map(0, size);
    if (!bytes)
        throw Error(dictionaryError(path(name), file->errorString()));
    // The mapping lasts as long as its QFile, so the file is kept with the object.
    m_files.push_back(std::move(file));
    return QByteArrayView(reinterpret_cast<const char *>(bytes), size);
}

void Morphology::load(const std::function<QByteArrayView(const QString &name)> &file)
{
    const auto readJson = [&](const QString &name) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file(name).toByteArray(), &error);
        if (!document.isArray())
            throw Error(dictionaryError(path(name), QStringLiteral("не список JSON (%1)").arg(error.errorString())));
        return document.array();
    };
    const auto strings = [](const QJsonArray &array) {
        QStringList list;
        list.reserve(array.size());
        for (const QJsonValue &value : array)
            list << value.toString();
        return list;
    };

    // meta.json: a list of [name, value] pairs.
    QJsonObject options;
    for (const QJsonValue &pair : readJson(QStringLiteral("meta.json"))) {
        const QJsonArray item = pair.toArray();
        if (item.at(0).toString() == u"format_version" && item.at(1).toString() != u"2.4")
            throw Error(dictionaryError(path(QStringLiteral("meta.json")),
                                        QStringLiteral("формат %1, нужен 2.4").arg(item.at(1).toString())));
        if (item.at(0).toString() == u"compile_options")
            options = item.at(1).toObject();
    }
    m_paradigmPrefixes = strings(options.value(QStringLiteral("paradigm_prefixes")).toArray());
    // At least one prefix must exist, as paradigms refer to prefixes by number and each prefix has
    // its own prediction file: this default makes prefix 0 the empty one.
    if (m_paradigmPrefixes.isEmpty())
        m_paradigmPrefixes << QString();
    m_maxSuffixLength = std::clamp(options.value(QStringLiteral("max_suffix_length")).toInt(5), 1, 16);

    m_suffixes = strings(readJson(QStringLiteral("suffixes.json")));
    for (const QString &tag : strings(readJson(QStringLiteral("gramtab-opencorpora-int.json")))) {
        const QByteArray spelling = tag.toUtf8();
        m_tags.push_back(spelling);
        // Same index as m_tags. The search for "Apro" catches tags where it follows the part of
        // speech, as in "ADJF,Apro", whose part is just "ADJF".
        m_productive.push_back(!closedClasses.contains(partOfSpeech(spelling)) && !spelling.contains("Apro"));
    }
    // Comes after the suffixes, tags and prefixes, because each number in a paradigm is checked
    // against their counts.
    readParadigms(file(QStringLiteral("paradigms.array")));

    const auto loadDawg = [&](Dawg &dawg, const QString &name) {
        if (!dawg.load(file(name)))
            throw Error(dictionaryError(path(name), QStringLiteral("файл повреждён")));
    };
    loadDawg(m_words, QStringLiteral("words.dawg"));
    loadDawg(m_tagProbabilities, QStringLiteral("p_t_given_w.intdawg"));
    m_predictionSuffixes.resize(size_t(m_paradigmPrefixes.size()));
    for (qsizetype i = 0; i < m_paradigmPrefixes.size(); ++i)
        loadDawg(m_predictionSuffixes[size_t(i)], QStringLiteral("prediction-suffixes-%1.dawg").arg(i));
}

void Morphology::readParadigms(QByteArrayView paradigms)
{
    // A 16-bit count, then each paradigm as a 16-bit length and that many
    // numbers: the forms' suffixes, then their tags, then their prefixes.
    const auto broken = [&] {
        return Error(dictionaryError(path(QStringLiteral("paradigms.array")), QStringLiteral("файл повреждён")));
    };
    const auto number = [&](qsizetype at) {
        if (at + 2 > paradigms.size())
            throw broken();
        return qFromLittleEndian<quint16>(paradigms.data() + at);
    };
    qsizetype at = 0;
    const quint16 count = number(at);
    at += 2;
    m_paradigms.reserve(count);
    for (quint16 p = 0; p < count; ++p) {
        const quint16 length = number(at);
        at += 2;
        // Three equal parts: a length of 6 means 2 forms, with suffixes at 0 and 1, tags at 2 and
        // 3, prefixes at 4 and 5.
        if (length == 0 || length % 3 != 0)
            throw broken();
        std::vector<quint16> paradigm(length);
        for (quint16 i = 0; i < length; ++i, at += 2)
            paradigm[i] = number(at);
        const quint16 forms = length / 3;
        for (quint16 i = 0; i < forms; ++i) {
            // Checked once here, so that normalForm() and the lookups can index suffixes, tags and
            // prefixes by these numbers without checks of their own.
            if (paradigm[i] >= m_suffixes.size() || paradigm[forms + i] >= m_tags.size()
                || paradigm[2 * forms + i] >= m_paradigmPrefixes.size())
                throw broken();
        }
        m_paradigms.push_back(std::move(paradigm));
    }
}

QString Morphology::normalForm(quint16 paradigmId, quint16 formIndex, const QString &form) const
{
    if (formIndex == 0)
        return form;
    const std::vector<quint16> &paradigm = m_paradigms[paradigmId];
    const size_t forms = paradigm.size() / 3;
    const QString &prefix = m_paradigmPrefixes[paradigm[2 * forms + formIndex]];
    const QString &suffix = m_suffixes[paradigm[formIndex]];
    // Swaps the affixes of this form for those of form 0: "кошку" with the suffix "у" and no
    // prefix leaves the 4 letters "кошк", and the suffix "а" makes "кошка". Affixes longer than
    // the form together would give a negative length, and the form is then returned unchanged.
    const qsizetype stemLength = form.size() - prefix.size() - suffix.size();
    if (stemLength < 0)
        return form;
    return m_paradigmPrefixes[paradigm[2 * forms]] + form.mid(prefix.size(), stemLength) + m_suffixes[paradigm[0]];
}

void Morphology::completeOrFail(const Dawg &dawg, const QString &name, quint32 index,
                                const std::function<bool(QByteArrayView)> &visit) const
{
    if (!dawg.complete(index, visit))
        throw Error(dictionaryError(path(name), QStringLiteral("файл повреждён")));
}

QList<Morphology::Parse> Morphology::known(const QString &form) const
{
    const std::optional<QByteArray> key = encodeAnsiExactly(form);
    if (!key)
        return {}; // a character no word of the dictionary has
    QList<Parse> parses;
    QByteArray fixed;
    similarKeys(m_words, *key, 0, Dawg::root, fixed, [&](const QByteArray &fixedKey, quint32 values) {
        // A match by "ё" is decoded from its key, so the lemma is built on the dictionary's
        // spelling rather than the one asked for.
        const QString fixedForm = fixedKey == *key ? form : decodeAnsi(fixedKey);
        completeOrFail(m_words, QStringLiteral("words.dawg"), values, [&](QByteArrayView value) {
            const auto pair = numbers(value, 2);
            if (pair && (*pair)[0] < m_paradigms.size() && (*pair)[1] < m_paradigms[(*pair)[0]].size() / 3) {
                const auto [paradigm, formIndex, unused] = *pair;
                // The tags are the middle third: form 3 of a paradigm of 12 has its tag at 12 + 3
                // = 15.
                const quint16 tag = m_paradigms[paradigm][m_paradigms[paradigm].size() / 3 + formIndex];
                parses.append({normalForm(paradigm, formIndex, fixedForm), tag});
            }
            return true;
        });
    });
    return parses;
}

QList<Morphology::Parse> Morphology::predicted(const QString &form) const
{
    struct Guess {
        Parse parse;
        quint32 count;
        qsizetype prefix;
    };
    QList<Guess> guesses;
    // Starting from 1 keeps the divisor in the sort above 0, and lets a total above 1 mean that
    // this prefix has given something.
    std::vector<quint32> totals(size_t(m_paradigmPrefixes.size()), 1); // smoothed
    QSet<std::pair<QString, std::pair<quint16, quint16>>> seen; // form, tag, paradigm
    if (form.size() < shortestGuessedWord)
        return {};
    for (qsizetype prefix = m_paradigmPrefixes.size() - 1; prefix >= 0; --prefix) {
        if (!form.startsWith(m_paradigmPrefixes[prefix]))
            continue;
        for (int split = m_maxSuffixLength; split >= 1; --split) {
            // A word shorter than the split is taken whole as the ending: 4 letters at split 5
            // give a cut of 0.
            const qsizetype cut = std::max<qsizetype>(0, form.size() - split);
            const QString start = form.left(cut);
            // Only the ending must fit Windows-1251; the start may hold other letters. An ending
            // that does not fit gives up the whole guess, including what other prefixes found.
            const std::optional<QByteArray> end = encodeAnsiExactly(QStringView(form).mid(cut));
            if (!end)
                return {};
            const Dawg &suffixes = m_predictionSuffixes[size_t(prefix)];
            QByteArray fixed;
            similarKeys(suffixes, *end, 0, Dawg::root, fixed, [&](const QByteArray &fixedEnd, quint32 values) {
                const QString fixedForm = start + decodeAnsi(fixedEnd);
                completeOrFail(suffixes, QStringLiteral("prediction-suffixes-%1.dawg").arg(prefix), values,
                               [&](QByteArrayView value) {
                    const auto triple = numbers(value, 3);
                    if (!triple || (*triple)[1] >= m_paradigms.size()
                        || (*triple)[2] >= m_paradigms[(*triple)[1]].size() / 3)
                        return true;
                    const auto [count, paradigm, formIndex] = *triple;
                    const quint16 tag = m_paradigms[paradigm][m_paradigms[paradigm].size() / 3 + formIndex];
                    if (!m_productive[tag])
                        return true;
                    totals[size_t(prefix)] += count;
                    const auto key = std::pair(fixedForm, std::pair(tag, paradigm));
                    if (seen.contains(key))
                        return true;
                    seen.insert(key);
                    guesses.append({{normalForm(paradigm, formIndex, fixedForm), tag}, count, prefix});
                    return true;
                });
            });
            // The longest ending with a result decides: if 5 letters give nothing and 4 do, 3 are
            // not tried. The next prefix starts again from the longest.
            if (totals[size_t(prefix)] > 1)
                break;
        }
    }
    // Compares shares within each prefix: counts of 6 and 3 make a total of 1 + 6 + 3 = 10, so 0.6
    // and 0.3. Equal shares keep the order in which they were found.
    std::stable_sort(guesses.begin(), guesses.end(), [&totals](const Guess &a, const Guess &b) {
        return double(a.count) / totals[size_t(a.prefix)] > double(b.count) / totals[size_t(b.prefix)];
    });
    QList<Parse> parses;
    for (const Guess &guess : guesses)
        parses.append(guess.parse);
    return parses;
}

void Morphology::byProbability(const QString &form, QList<Parse> &parses) const
{
    // An empty list passes as one lemma too, since all_of() then does not call the test that uses
    // first().
    const bool oneLemma = std::all_of(parses.cbegin(), parses.cend(),
                                      [&](const Parse &parse) { return parse.lemma == parses.first().lemma; });
    if (oneLemma)
        return; // the order of the analyses changes nothing

    // P(t|w) is stored as "form:tag" -> probability × 1,000,000.
    const std::optional<QByteArray> key = encodeAnsiExactly(form);
    quint32 formIndex = Dawg::root;
    if (!key || !m_tagProbabilities.follow(*key, formIndex) || !m_tagProbabilities.follow(':', formIndex))
        return;
    QList<std::pair<qint32, Parse>> rated;
    qint64 sum = 0;
    for (const Parse &parse : parses) {
        quint32 index = formIndex;
        const qint32 probability =
            m_tagProbabilities.follow(m_tags[parse.tag], index) && m_tagProbabilities.hasValue(index)
            ? m_tagProbabilities.value(index)
            : 0;
        sum += probability;
        rated.append({probability, parse});
    }
    if (sum == 0)
        return;
    // Probabilities of 0, 700000 and 300000 put the second analysis first, then the third, then
    // the first; equal ones keep their order.
    std::stable_sort(rated.begin(), rated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < rated.size(); ++i)
        parses[i] = rated[i].second;
}

QList<Morphology::Parse> Morphology::parsesOfForm(const QString &form, bool *guessed) const
{
    QList<Parse> parses = known(form);
    *guessed = parses.isEmpty();
    if (*guessed && isLetters(form))
        parses = predicted(form);
    byProbability(form, parses);
    return parses;
}

QList<Morphology::Parse> Morphology::parses(const QString &word, bool *guessed) const
{
    const QString form = word.toLower();
    QList<Parse> found = parsesOfForm(form, guessed);
    const qsizetype hyphen = form.lastIndexOf(u'-');
    // With no hyphen lastIndexOf() gives -1; a hyphen at either end leaves no head or no last part
    // to look up.
    if (!found.isEmpty() || hyphen <= 0 || hyphen == form.size() - 1)
        return found;
    // An unknown hyphenated word: its last part, the rest kept as it stands.
    const QString head = form.left(hyphen + 1);
    // "супер-кошку", if unknown as a whole, keeps "супер-" and becomes "супер-кошка". `guessed` is
    // set anew by the last part, so it is false when the dictionary has that part.
    found = parsesOfForm(form.mid(hyphen + 1), guessed);
    for (Parse &parse : found)
        parse.lemma.prepend(head);
    return found;
}

QList<Lemma> Morphology::lemmas(const QString &word) const
{
    bool guessed = false;
    QList<Lemma> lemmas;
    for (const Parse &parse : parses(word, &guessed)) {
        const Lemma lemma{withoutYo(parse.lemma), guessed};
        if (!lemmas.contains(lemma))
            lemmas.append(lemma);
    }
    return lemmas;
}

QList<Reading> Morphology::readings(const QString &word) const
{
    bool guessed = false;
    QList<Reading> readings;
    // Unlike in lemmas(), repeats stay: one lemma may come with several tags.
    for (const Parse &parse : parses(word, &guessed))
        readings.append({withoutYo(parse.lemma), m_tags[parse.tag], guessed});
    return readings;
}

bool isFunctionWord(const QByteArray &tag)
{
    const QByteArray part = partOfSpeech(tag);
    // Narrower than closedClasses: "NUMR" and "PRED" do not count here, while "Apro" counts
    // anywhere in the tag.
    return part == "PREP" || part == "CONJ" || part == "PRCL" || part == "INTJ" || part == "NPRO" || tag.contains("Apro");
}

QString Morphology::answerLine(const QString &word) const
{
    const QList<Lemma> found = lemmas(word);
    if (found.isEmpty())
        return word + u'{' + word.toLower() + QStringLiteral("??}");
    QStringList parts;
    for (const Lemma &lemma : found)
        parts << (lemma.guessed ? lemma.text + u'?' : lemma.text);
    return word + u'{' + parts.join(u'|') + u'}';
}

QString analyserAnswer(const Morphology &morphology, const QString &text)
{
    // Texts repeat their words a lot: each is analysed once.
    QHash<QString, QString> lines;
    QString answer;
    for (const QString &word : analyserWords(text)) {
        // Looked up by the exact spelling, so "Дом" and "дом" are analysed apart. A word that
        // comes again still gets a line of its own in the answer.
        auto line = lines.constFind(word);
        if (line == lines.constEnd())
            line = lines.insert(word, morphology.answerLine(word));
        answer += *line + u'\n';
    }
    return answer;
}
