#include "morphology/morphology.h"

#include "error.h"
#include "text/textfile.h"
#include "text/words.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

QByteArrayView partOfSpeech(QByteArrayView tag)
{
    qsizetype end = 0;
    while (end < tag.size() && tag[end] != ',' && tag[end] != ' ')
        ++end;
    return tag.first(end);
}

namespace {

// Parts of speech that are a closed class: never guessed for an unknown word.
const QList<QByteArray> closedClasses{"NUMR", "NPRO", "PRED", "PREP", "CONJ", "PRCL", "INTJ", "Apro"};

bool hasAdjectiveEnding(const QString &lemma)
{
    static const QStringList endings{u"ый"_qs, u"ий"_qs, u"ой"_qs, u"ое"_qs, u"ее"_qs,
                                     u"ая"_qs, u"яя"_qs, u"ые"_qs, u"ие"_qs};
    return std::any_of(endings.cbegin(), endings.cend(), [&](const QString &end) { return lemma.endsWith(end); });
}

// Whether a noun is an adjective used as one ("новое", "первое" of "новый", "первый").
bool fromAdjective(const QString &noun, const QString &adjective)
{
    return noun != adjective && noun.size() > 2 && hasAdjectiveEnding(noun) && hasAdjectiveEnding(adjective)
           && QStringView(noun).chopped(2) == QStringView(adjective).chopped(2);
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

// The grammemes of a tag the lemma choice asks about ("NOUN,inan,masc plur,gent": masc,
// plur, gent), as bits: a tag is read once, at load.
quint32 grammemeBits(QByteArrayView tag)
{
    using G = Morphology::Grammeme;
    static const QHash<QByteArray, quint32> bits{
        {"Anum", G::Anum}, {"Supr", G::Supr}, {"Patr", G::Patr}, {"Surn", G::Surn}, {"V-be", G::Vbe},
        {"V-bi", G::Vbi},  {"INFN", G::Infn}, {"Abbr", G::Abbr}, {"masc", G::Masc}, {"femn", G::Femn},
        {"neut", G::Neut}, {"sing", G::Sing}, {"plur", G::Plur}, {"nomn", G::Nomn}, {"gent", G::Gent},
        {"Apro", G::Apro}, {"NPRO", G::Npro}, {"PRTF", G::Prtf}, {"PRTS", G::Prts}, {"ADJS", G::Adjs},
        {"Name", G::Name}, {"impr", G::Impr}, {"ablt", G::Ablt}, {"Prnt", G::Prnt}, {"indc", G::Indc}};
    quint32 found = 0;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= tag.size(); ++at) {
        if (at == tag.size() || tag[at] == ',' || tag[at] == ' ') {
            found |= bits.value(QByteArray::fromRawData(tag.data() + start, at - start));
            start = at + 1;
        }
    }
    return found;
}

// What the lemma choice asks of a tag, worked out once per tag.
quint16 tagFlags(const QByteArray &lemmaClass, quint32 grammemes)
{
    using G = Morphology::Grammeme;
    quint16 flags = 0;
    const auto mark = [&](bool condition, Morphology::TagFlag flag) {
        if (condition)
            flags |= flag;
    };
    const auto has = [&](quint32 wanted) { return (grammemes & wanted) == wanted; };
    const auto hasAny = [&](quint32 wanted) { return (grammemes & wanted) != 0; };
    mark(has(G::Abbr), Morphology::Abbreviation);
    mark(has(G::Anum), Morphology::Ordinal);
    mark(has(G::Supr), Morphology::Superlative);
    mark(has(G::Patr), Morphology::Patronymic);
    mark(has(G::Surn | G::Femn | G::Sing), Morphology::FeminineSurname);
    mark(hasAny(G::Vbe | G::Vbi), Morphology::SpellingInBe);
    mark(lemmaClass == "VERB", Morphology::VerbClass);
    mark(hasAny(G::Prtf | G::Prts), Morphology::Participle);
    mark(has(G::Infn), Morphology::Infinitive);
    mark(hasAny(G::Npro | G::Apro), Morphology::Pronoun);
    mark(has(G::Plur | G::Gent), Morphology::GenitivePlural);
    mark(hasAny(G::Adjs | G::Prts) && hasAny(G::Masc | G::Neut), Morphology::ShortForm);
    return flags;
}

// A number with an ordinal's ending after a hyphen ("1960-х", "5-я", "293-м"), as
// Russian writes ordinals in digits. "2-х", "3-х", "4-х" are cardinals (двух, трёх).
bool isDigitOrdinal(const QString &form)
{
    static const QStringList endings{u"й"_qs,  u"я"_qs,   u"е"_qs,   u"ю"_qs,  u"го"_qs, u"му"_qs, u"м"_qs,
                                     u"х"_qs,  u"ой"_qs,  u"ый"_qs,  u"ий"_qs, u"ая"_qs, u"ое"_qs, u"ые"_qs,
                                     u"ую"_qs, u"ого"_qs, u"ому"_qs, u"ом"_qs, u"ым"_qs, u"им"_qs, u"ых"_qs};
    const qsizetype hyphen = form.indexOf(u'-');
    if (hyphen <= 0 || !std::all_of(form.cbegin(), form.cbegin() + hyphen, [](QChar c) { return c.isDigit(); })
        || !endings.contains(form.mid(hyphen + 1)))
        return false;
    const QChar last = form[hyphen - 1];
    const bool teen = hyphen > 1 && form[hyphen - 2] == u'1';
    return !(form.mid(hyphen + 1) == u"х" && !teen && last >= u'2' && last <= u'4');
}

bool isLetters(const QString &form)
{
    return !form.isEmpty() && std::all_of(form.cbegin(), form.cend(), [](QChar c) { return c.isLetter(); });
}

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
    if (dawg.follow(key.sliced(from), end) && dawg.follow('\x01', end)) {
        fixed.append(key.sliced(from));
        found(fixed, end);
        fixed.truncate(fixedLength);
    }
    for (qsizetype at = from; at < key.size(); ++at) {
        if (key[at] == yeByte) {
            quint32 replaced = index;
            if (dawg.follow(yoByte, replaced)) {
                fixed.append(key.sliced(from, at - from)).append(yoByte);
                similarKeys(dawg, key, at + 1, replaced, fixed, found);
                fixed.truncate(fixedLength);
            }
        }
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
    if (size == 0)
        return QByteArrayView();
    const uchar *bytes = file->map(0, size);
    if (!bytes)
        throw Error(dictionaryError(path(name), file->errorString()));
    m_files.push_back(std::move(file));
    return QByteArrayView(reinterpret_cast<const char *>(bytes), size);
}

namespace {

// A JSON list of strings, as suffixes.json and the gramtab are, read directly:
// the analyser reads their 500 KB at every start, and QJsonDocument takes
// several times as long over them. Anything but a list of strings gives none.
std::optional<QStringList> jsonStrings(QByteArrayView json)
{
    QStringList strings;
    qsizetype at = 0;
    const auto skipSpace = [&] {
        while (at < json.size() && (json[at] == ' ' || json[at] == '\n' || json[at] == '\r' || json[at] == '\t'))
            ++at;
    };
    const auto next = [&](char wanted) {
        skipSpace();
        if (at >= json.size() || json[at] != wanted)
            return false;
        ++at;
        return true;
    };
    if (!next('['))
        return std::nullopt;
    for (bool first = true;; first = false) {
        skipSpace();
        if (at < json.size() && json[at] == ']')
            break;
        if ((!first && !next(',')) || !next('"'))
            return std::nullopt;
        const qsizetype start = at;
        bool escaped = false;
        for (; at < json.size() && json[at] != '"'; ++at) {
            if (json[at] == '\\') {
                escaped = true;
                ++at;
            }
        }
        if (at >= json.size())
            return std::nullopt;
        const QByteArrayView raw = json.sliced(start, at++ - start);
        if (!escaped) {
            strings << QString::fromUtf8(raw);
            continue;
        }
        // An escape is rare in these files: JSON's own reader decodes it.
        const QJsonDocument one = QJsonDocument::fromJson("[\"" + raw.toByteArray() + "\"]");
        if (!one.isArray() || !one.array().at(0).isString())
            return std::nullopt;
        strings << one.array().at(0).toString();
    }
    ++at; // the list's "]"
    skipSpace();
    return at == json.size() ? std::make_optional(strings) : std::nullopt;
}

} // namespace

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
    if (m_paradigmPrefixes.isEmpty())
        m_paradigmPrefixes << QString();
    m_maxSuffixLength = std::clamp(options.value(QStringLiteral("max_suffix_length")).toInt(5), 1, 16);

    const auto readStrings = [&](const QString &name) {
        std::optional<QStringList> strings = jsonStrings(file(name));
        if (!strings)
            throw Error(dictionaryError(path(name), QStringLiteral("не список JSON из строк")));
        return *strings;
    };
    m_suffixes = readStrings(QStringLiteral("suffixes.json"));
    for (const QString &tag : readStrings(QStringLiteral("gramtab-opencorpora-int.json"))) {
        const QByteArray spelling = tag.toUtf8();
        if (spelling == "ADJF,Anum masc,sing,nomn")
            m_ordinalTag = quint16(m_tags.size());
        if (spelling == "NOUN,inan,masc sing,nomn")
            m_masculineNominativeTag = quint16(m_tags.size());
        m_tags.push_back(spelling);
        m_tagClasses.push_back(lemmaClass(spelling));
        const quint32 grammemes = grammemeBits(spelling);
        m_tagFlags.push_back(tagFlags(m_tagClasses.back(), grammemes));
        m_tagGrammemes.push_back(grammemes);
        m_productive.push_back(!closedClasses.contains(partOfSpeech(spelling).toByteArray())
                               && !spelling.contains("Apro"));
    }
    readParadigms(file(QStringLiteral("paradigms.array")));

    const auto loadDawg = [&](Dawg &dawg, const QString &name) {
        if (!dawg.load(file(name)))
            throw Error(dictionaryError(path(name), QStringLiteral("файл повреждён")));
    };
    // The lemmas' frequencies in real text are optional: without them the dictionary's order decides ties.
    const auto optionalFile = [&](const QString &name) -> QByteArrayView {
        try {
            return file(name);
        } catch (const Error &) {
            return {};
        }
    };
    readFrequencies(optionalFile(QStringLiteral("lemma-frequencies.tsv")));
    // What the lemma choice looks up for each tag, worked out once: the key of its class in the
    // frequency table, and the probability of readings of its kind for words without P(t|w).
    for (size_t tag = 0; tag < m_tags.size(); ++tag) {
        m_tagClassKeys.push_back(u'|' + QString::fromLatin1(m_tagClasses[tag]));
        m_kindProbabilities.push_back(
            qint32(m_frequencies.value(u'|' + QString::fromLatin1(readingKind(m_tags[tag]))).count * 1e6f));
    }
    loadDawg(m_words, QStringLiteral("words.dawg"));
    loadDawg(m_tagProbabilities, QStringLiteral("p_t_given_w.intdawg"));
    m_predictionSuffixes.resize(size_t(m_paradigmPrefixes.size()));
    for (qsizetype i = 0; i < m_paradigmPrefixes.size(); ++i)
        loadDawg(m_predictionSuffixes[size_t(i)], QStringLiteral("prediction-suffixes-%1.dawg").arg(i));
}

namespace {

// A decimal number of the table ("12.5", "3e-05"); 0 when it is none.
float tableNumber(QByteArrayView text)
{
    float value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    return error == std::errc() && end == text.end() ? value : 0;
}

} // namespace

void Morphology::readFrequencies(QByteArrayView table)
{
    // "lemma<TAB>class<TAB>count<TAB>plural share" a line, UTF-8; read at every
    // start of the dictionary, so each line is decoded once.
    m_frequencies.reserve(table.count('\n'));
    qsizetype at = 0;
    while (at < table.size()) {
        qsizetype end = table.indexOf('\n', at);
        if (end < 0)
            end = table.size();
        const QByteArrayView line = table.sliced(at, end - at);
        at = end + 1;
        const qsizetype first = line.indexOf('\t');
        const qsizetype second = first < 0 ? -1 : line.indexOf('\t', first + 1);
        const qsizetype third = second < 0 ? -1 : line.indexOf('\t', second + 1);
        if (third < 0)
            continue;
        // The key is the line up to its second tab, the first tab as "|".
        QString key = QString::fromUtf8(line.first(second));
        const qsizetype bar = key.indexOf(u'\t');
        key[bar] = u'|';
        const LemmaFrequency frequency{tableNumber(line.sliced(second + 1, third - second - 1)),
                                       tableNumber(line.sliced(third + 1))};
        if (first > 0) { // lines without a lemma hold the mean probabilities of readings
            m_countedWords += frequency.count;
            ++m_countedLemmas;
            const QStringView lemmaClass = QStringView(key).sliced(bar);
            if (!m_frequencyClasses.contains(lemmaClass)) // a dozen classes: a look along them is quickest
                m_frequencyClasses << lemmaClass.toString();
        }
        m_frequencies.insert(std::move(key), frequency);
    }
}

double Morphology::lemmaCount(const QString &lemma) const
{
    const QString spelled = withoutYo(lemma);
    double count = 0;
    for (const QString &lemmaClass : m_frequencyClasses)
        count += m_frequencies.value(spelled + lemmaClass).count;
    return count;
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
        if (length == 0 || length % 3 != 0)
            throw broken();
        std::vector<quint16> paradigm(length);
        for (quint16 i = 0; i < length; ++i, at += 2)
            paradigm[i] = number(at);
        const quint16 forms = length / 3;
        for (quint16 i = 0; i < forms; ++i) {
            if (paradigm[i] >= m_suffixes.size() || paradigm[forms + i] >= m_tags.size()
                || paradigm[2 * forms + i] >= m_paradigmPrefixes.size())
                throw broken();
        }
        m_paradigms.push_back(std::move(paradigm));
    }
}

QString Morphology::normalForm(quint16 paradigmId, quint16 formIndex, const QString &form) const
{
    return formAt(paradigmId, formIndex, form, 0);
}

QString Morphology::formAt(quint16 paradigmId, quint16 formIndex, const QString &form, quint16 target) const
{
    if (formIndex == target)
        return form;
    const std::vector<quint16> &paradigm = m_paradigms[paradigmId];
    const size_t forms = paradigm.size() / 3;
    const QString &prefix = m_paradigmPrefixes[paradigm[2 * forms + formIndex]];
    const QString &suffix = m_suffixes[paradigm[formIndex]];
    const qsizetype stemLength = form.size() - prefix.size() - suffix.size();
    if (stemLength < 0)
        return form;
    return m_paradigmPrefixes[paradigm[2 * forms + target]] % QStringView(form).mid(prefix.size(), stemLength)
           % m_suffixes[paradigm[target]];
}

QString Morphology::formWith(const Parse &parse, quint32 grammemes, quint32 without) const
{
    const std::vector<quint16> &paradigm = m_paradigms[parse.paradigm];
    const size_t forms = paradigm.size() / 3;
    QString best;
    qsizetype bestShared = -1;
    for (size_t i = 0; i < forms; ++i) {
        const quint32 has = m_tagGrammemes[paradigm[forms + i]];
        if ((has & grammemes) != grammemes || (has & without))
            continue;
        // A paradigm may hold several series ("лучший", "наилучший"): the one the word is of.
        const QString candidate = formAt(parse.paradigm, parse.formIndex, parse.form, quint16(i));
        const qsizetype shared =
            std::mismatch(candidate.cbegin(), candidate.cend(), parse.form.cbegin(), parse.form.cend()).first
            - candidate.cbegin();
        if (shared > bestShared) {
            best = candidate;
            bestShared = shared;
        }
    }
    return best;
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
        const QString fixedForm = fixedKey == *key ? form : decodeAnsi(fixedKey);
        completeOrFail(m_words, QStringLiteral("words.dawg"), values, [&](QByteArrayView value) {
            const auto pair = numbers(value, 2);
            if (pair && (*pair)[0] < m_paradigms.size() && (*pair)[1] < m_paradigms[(*pair)[0]].size() / 3) {
                const auto [paradigm, formIndex, unused] = *pair;
                const quint16 tag = m_paradigms[paradigm][m_paradigms[paradigm].size() / 3 + formIndex];
                parses.append({normalForm(paradigm, formIndex, fixedForm), tag, paradigm, formIndex, fixedForm});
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
    std::vector<quint32> totals(size_t(m_paradigmPrefixes.size()), 1); // smoothed
    QSet<std::pair<QString, std::pair<quint16, quint16>>> seen;        // form, tag, paradigm
    if (form.size() < shortestGuessedWord)
        return {};
    for (qsizetype prefix = m_paradigmPrefixes.size() - 1; prefix >= 0; --prefix) {
        if (!form.startsWith(m_paradigmPrefixes[prefix]))
            continue;
        for (int split = m_maxSuffixLength; split >= 1; --split) {
            const qsizetype cut = std::max<qsizetype>(0, form.size() - split);
            const QString start = form.left(cut);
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
                                   const quint16 tag =
                                       m_paradigms[paradigm][m_paradigms[paradigm].size() / 3 + formIndex];
                                   if (!m_productive[tag])
                                       return true;
                                   totals[size_t(prefix)] += count;
                                   const auto key = std::pair(fixedForm, std::pair(tag, paradigm));
                                   if (seen.contains(key))
                                       return true;
                                   seen.insert(key);
                                   guesses.append({{normalForm(paradigm, formIndex, fixedForm), tag, paradigm,
                                                    formIndex, fixedForm},
                                                   count,
                                                   prefix});
                                   return true;
                               });
            });
            if (totals[size_t(prefix)] > 1)
                break;
        }
    }
    // A lemma is as likely as all its guessed readings together.
    QHash<QString, double> lemmaScores;
    for (const Guess &guess : guesses)
        lemmaScores[guess.parse.lemma] += double(guess.count) / totals[size_t(guess.prefix)];
    std::stable_sort(guesses.begin(), guesses.end(), [&](const Guess &a, const Guess &b) {
        const double scoreA = lemmaScores.value(a.parse.lemma), scoreB = lemmaScores.value(b.parse.lemma);
        if (scoreA != scoreB)
            return scoreA > scoreB;
        return double(a.count) / totals[size_t(a.prefix)] > double(b.count) / totals[size_t(b.prefix)];
    });
    QList<Parse> parses;
    for (const Guess &guess : guesses)
        parses.append(guess.parse);
    return parses;
}

std::optional<qint32> Morphology::corpusProbability(const QString &form, QByteArrayView tag) const
{
    // P(t|w) is stored as "form:tag" -> probability × 1,000,000.
    const std::optional<QByteArray> key = encodeAnsiExactly(form);
    quint32 index = Dawg::root;
    if (!key || !m_tagProbabilities.follow(*key, index) || !m_tagProbabilities.follow(':', index))
        return std::nullopt;
    if (!m_tagProbabilities.follow(tag, index) || !m_tagProbabilities.hasValue(index))
        return 0;
    return m_tagProbabilities.value(index);
}

qint32 Morphology::tagProbability(const QString &form, quint16 tag) const
{
    // A word the annotated corpus did not have: how likely readings of this kind are in general.
    return corpusProbability(form, m_tags[tag]).value_or(m_kindProbabilities[tag]);
}

Morphology::LemmaFrequency Morphology::frequency(const QString &lemma, quint16 tag) const
{
    if (m_frequencies.isEmpty())
        return {};
    return m_frequencies.value(withoutYo(lemma + m_tagClassKeys[tag]));
}

void Morphology::ownForms(QList<Parse> &parses) const
{
    for (Parse &parse : parses) {
        const quint16 flags = m_tagFlags[parse.tag];
        const std::vector<quint16> &paradigm = m_paradigms[parse.paradigm];
        const quint16 firstFlags = m_tagFlags[paradigm[paradigm.size() / 3]];
        QString own;
        if (flags & Ordinal)
            own = formWith(parse, Anum | Masc | Sing | Nomn);
        else if (flags & Superlative)
            own = formWith(parse, Supr | Masc | Sing | Nomn);
        else if (flags & Patronymic)
            own = formWith(parse, Patr | (m_tagGrammemes[parse.tag] & Femn ? Femn : Masc) | Sing | Nomn);
        else if (flags & FeminineSurname)
            own = formWith(parse, Surn | Femn | Sing | Nomn);
        else if (flags & SpellingInBe) // "знанье", "в знаньи": the spelling in -нье, not "знание"
            own = formWith(parse, Vbe | Sing | Nomn);
        else if ((flags & VerbClass) && !(firstFlags & Infinitive)) // a paradigm that starts with a participle
            own = formWith(parse, Infn);
        else if (!(flags & Abbreviation) && (firstFlags & Abbreviation)) // "сборник", not the "сб" it starts with
            own = formWith(parse, (m_tagGrammemes[paradigm[paradigm.size() / 3]] & Plur ? Plur : Sing) | Nomn, Abbr);
        if (!own.isEmpty())
            parse.lemma = own;
    }
}

// The readings of one lemma and class.
struct Morphology::LemmaGroup {
    QString lemma;
    QByteArray kind;
    QVarLengthArray<qsizetype, 4> members; // indices into the parses
    qint64 probability = 0;                // the highest P(t|w) of its readings (× 1,000,000)
    LemmaFrequency frequency;
    bool rare = false;       // a reading almost never meant
    bool participle = false; // a verb read only as a participle
    bool pronoun = false;
};

Morphology::LemmaGroups Morphology::weighedGroups(const QString &form, const QList<Parse> &parses) const
{
    LemmaGroups groups;
    for (qsizetype i = 0; i < parses.size(); ++i) {
        const Parse &parse = parses[i];
        const QByteArray &kind = m_tagClasses[parse.tag];
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const LemmaGroup &g) { return g.lemma == parse.lemma && g.kind == kind; });
        if (group == groups.end()) {
            groups.append({parse.lemma, kind, {}, 0, {}, false, false, false});
            group = groups.end() - 1;
        }
        group->members.append(i);
    }
    if (groups.size() == 1) { // nothing to weigh; a noun's frequency still tells whether it is plural-only
        if (groups.first().kind == "NOUN")
            groups.first().frequency = frequency(groups.first().lemma, parses.first().tag);
        return groups;
    }
    for (LemmaGroup &group : groups) {
        group.frequency = frequency(group.lemma, parses[group.members.first()].tag);
        const auto all = [&](TagFlag flag) {
            return std::all_of(group.members.cbegin(), group.members.cend(),
                               [&](qsizetype i) { return m_tagFlags[parses[i].tag] & flag; });
        };
        for (qsizetype i : group.members)
            group.probability = std::max<qint64>(group.probability, tagProbability(form, parses[i].tag));
        group.rare = all(Abbreviation);
        group.participle = all(Participle);
        group.pronoun = all(Pronoun);
    }
    return groups;
}

bool Morphology::isItself(const LemmaGroup &group, const QList<Parse> &parses)
{
    return group.lemma == parses[group.members.first()].form;
}

bool Morphology::hasReadingWith(const LemmaGroup &group, const QList<Parse> &parses, quint32 grammemes) const
{
    return std::any_of(group.members.cbegin(), group.members.cend(),
                       [&](qsizetype i) { return m_tagGrammemes[parses[i].tag] & grammemes; });
}

void Morphology::markRare(LemmaGroups &groups, const QList<Parse> &parses) const
{
    // A noun made from an adjective ("новое" of "новый") is rare when the adjective is met
    // more and the dictionary does not make the noun much the likelier ("данные" stays).
    for (LemmaGroup &noun : groups) {
        if (noun.kind != "NOUN")
            continue;
        for (const LemmaGroup &adjective : groups) {
            if (adjective.kind == "ADJ" && fromAdjective(noun.lemma, adjective.lemma)
                && noun.frequency.count < adjective.frequency.count && noun.probability <= 2 * adjective.probability)
                noun.rare = true;
        }
    }
    // A pronoun that is a pronoun adjective's neuter used alone ("это" of "этот") is named by the
    // adjective in its other cases, as the dictionary names "того" тот and "всего" весь: "этого" этот.
    for (LemmaGroup &pronoun : groups) {
        if (pronoun.kind != "NPRO" || isItself(pronoun, parses))
            continue;
        for (const LemmaGroup &adjective : groups) {
            if (adjective.kind == "ADJ" && adjective.pronoun
                && formWith(parses[adjective.members.first()], Neut | Sing | Nomn) == pronoun.lemma)
                pronoun.rare = true;
        }
    }
    if (std::all_of(groups.cbegin(), groups.cend(), [](const LemmaGroup &g) { return g.rare; })) {
        for (LemmaGroup &group : groups)
            group.rare = false;
    }
}

// Within a third of the other's probability.
bool Morphology::nearlyTied(const LemmaGroup &group, const LemmaGroup &likeliest)
{
    return 3 * group.probability >= 2 * likeliest.probability;
}

void Morphology::putLikeliestFirst(LemmaGroups &groups)
{
    // Usual readings first, then by P(t|w); the dictionary's order stays among equals.
    std::stable_sort(groups.begin(), groups.end(), [](const LemmaGroup &a, const LemmaGroup &b) {
        return a.rare != b.rare ? !a.rare : a.probability > b.probability;
    });
    // Among the lemmas tied or nearly tied with the likeliest (within a third of its
    // probability), the one met most often in real text.
    qsizetype best = 0;
    for (qsizetype i = 1; i < groups.size() && !groups[i].rare; ++i) {
        if (nearlyTied(groups[i], groups[0]) && !groups[i].participle && !groups[best].participle
            && groups[i].frequency.count > groups[best].frequency.count)
            best = i;
    }
    std::rotate(groups.begin(), groups.begin() + best, groups.begin() + best + 1);
}

void Morphology::nameAsMystemDoes(LemmaGroups &groups, const QList<Parse> &parses) const
{
    const auto moveToFront = [&](LemmaGroup *group) { std::rotate(groups.begin(), group, group + 1); };
    // A conjunction, particle or adverb that is also a form of a pronoun is named by the
    // pronoun, as mystem names "то" тот: "тем" тот, "чем" что, "всего" весь.
    static const QByteArrayList pronounsGrownInto{"CONJ", "PRCL", "ADVB"};
    if (pronounsGrownInto.contains(groups[0].kind)) {
        const auto pronoun =
            std::find_if(groups.begin() + 1, groups.end(), [](const LemmaGroup &g) { return !g.rare && g.pronoun; });
        if (pronoun != groups.end())
            moveToFront(pronoun);
    }
    // A parenthetical that is also a verb's indicative ("значит") is named by the verb, as mystem
    // names it, when the corpus reads the word about as often as the verb: "значит" значить.
    // One read mostly as a set phrase stays ("разумеется", "скажем"); "пожалуй" is no indicative.
    if (groups[0].kind == "CONJ" && hasReadingWith(groups[0], parses, Prnt)) {
        const auto verb = std::find_if(groups.begin() + 1, groups.end(), [&](const LemmaGroup &g) {
            return g.kind == "VERB" && hasReadingWith(g, parses, Indc) && nearlyTied(g, groups[0]);
        });
        if (verb != groups.end())
            moveToFront(verb);
    }
    // A predicative that is also a short adjective is named by the adjective, as short forms
    // are: "нужно" нужный, "видно" видный.
    const auto isPredicative = [](const LemmaGroup &g) { return g.kind == "PRED"; };
    if (isItself(groups[0], parses) && std::any_of(groups.cbegin(), groups.cend(), isPredicative)) {
        const auto adjective = std::find_if(groups.begin(), groups.end(), [&](const LemmaGroup &g) {
            return g.kind == "ADJ" && hasReadingWith(g, parses, Adjs);
        });
        if (adjective != groups.end())
            moveToFront(adjective);
    }
    // An adverb that is a noun's instrumental ("зимой", "ночью", "путём") is named by the noun,
    // as mystem names it, unless the text uses the word mostly as the adverb ("потом", "рядом").
    if (groups[0].kind == "ADVB" && isItself(groups[0], parses)) {
        const auto noun = std::find_if(groups.begin() + 1, groups.end(), [&](const LemmaGroup &g) {
            return g.kind == "NOUN" && !g.rare && g.frequency.count >= 2 * groups[0].frequency.count
                   && g.frequency.count > 0 && hasReadingWith(g, parses, Ablt);
        });
        if (noun != groups.end())
            moveToFront(noun);
    }
}

void Morphology::likeliestFirst(const QString &form, QList<Parse> &parses) const
{
    LemmaGroups groups = weighedGroups(form, parses);
    if (groups.size() > 1) {
        markRare(groups, parses);
        putLikeliestFirst(groups);
        nameAsMystemDoes(groups, parses);
    }
    // A noun met almost only in the plural takes its plural as the lemma.
    const LemmaGroup &first = groups.first();
    if (first.kind == "NOUN" && first.frequency.count >= 20 && first.frequency.pluralShare >= 0.975f) {
        for (qsizetype i : first.members) {
            const QString plural = formWith(parses[i], Plur | Nomn);
            if (!plural.isEmpty())
                parses[i].lemma = plural;
        }
    }
    QList<Parse> ordered;
    ordered.reserve(parses.size());
    for (const LemmaGroup &group : groups) {
        for (qsizetype i : group.members)
            ordered.append(std::move(parses[i]));
    }
    parses = std::move(ordered);
}

QList<Morphology::Parse> Morphology::parsesOfForm(const QString &form, bool *guessed) const
{
    QList<Parse> parses = known(form);
    *guessed = parses.isEmpty();
    if (*guessed && isLetters(form))
        parses = predicted(form);
    if (!parses.isEmpty()) {
        ownForms(parses);
        if (!*guessed) // a guess keeps the order its ending gives: no probabilities to weigh
            likeliestFirst(form, parses);
        const bool readAsItself = *guessed ? isRareGuess(parses.first(), form) : isAbbreviatedLetter(form, parses);
        if (m_masculineNominativeTag && readAsItself)
            parses.prepend({form, *m_masculineNominativeTag, 0, 0, form});
    }
    return parses;
}

bool Morphology::isAbbreviatedLetter(const QString &form, const QList<Parse> &parses) const
{
    return form.size() == 1 && std::all_of(parses.cbegin(), parses.cend(), [&](const Parse &parse) {
               const QByteArray &kind = m_tagClasses[parse.tag];
               return (m_tagFlags[parse.tag] & Abbreviation) && (kind == "NOUN" || kind == "ADJ");
           });
}

bool Morphology::isRareGuess(const Parse &parse, const QString &form) const
{
    const quint16 flags = m_tagFlags[parse.tag];
    return (flags & ShortForm) || (m_tagGrammemes[parse.tag] & Impr)
           || ((flags & GenitivePlural)
               && ((m_tagGrammemes[parse.tag] & (Name | Femn | Neut))
                   || (parse.lemma.size() > form.size() && parse.lemma.startsWith(form))));
}

QList<Morphology::Parse> Morphology::parses(const QString &word, bool *guessed) const
{
    // Stress marks ("ада́м") are no part of the spelling the dictionary knows.
    QString form = word.toLower();
    form.remove(QChar(0x0301)).remove(QChar(0x0300));
    if (m_ordinalTag && isDigitOrdinal(form)) {
        *guessed = false;
        return {{form.left(form.indexOf(u'-')) + u"-й"_qs, *m_ordinalTag, 0, 0, form}};
    }
    QList<Parse> found = parsesOfForm(form, guessed);
    const qsizetype hyphen = form.lastIndexOf(u'-');
    if (!found.isEmpty() || hyphen <= 0 || hyphen == form.size() - 1)
        return found;
    // An unknown hyphenated word: its last part, the rest kept as it stands.
    const QString head = form.left(hyphen + 1);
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
    for (const Parse &parse : parses(word, &guessed))
        readings.append({withoutYo(parse.lemma), m_tags[parse.tag], guessed});
    return readings;
}

QString Morphology::formOf(const QString &word, const QByteArray &tag, quint32 grammemes, quint32 without) const
{
    if (word.contains(u'-'))
        return {};
    bool guessed = false;
    for (const Parse &parse : parses(word, &guessed)) {
        if (m_tags[parse.tag] == tag)
            return withoutYo(formWith(parse, grammemes, without));
    }
    return {};
}

QString firstLemma(const Morphology &morphology, const QString &word, QByteArray *tag)
{
    const QList<Reading> readings = morphology.readings(word);
    if (tag)
        *tag = readings.isEmpty() ? QByteArray() : readings.first().tag;
    return readings.isEmpty() ? lemmaSpelling(word) : readings.first().lemma;
}

QString listLemma(const Morphology &morphology, const QString &word)
{
    const QString plain = plainWord(word.trimmed());
    const QString spelled = lemmaSpelling(plain);
    const QList<Reading> readings = morphology.readings(plain);
    for (const Reading &reading : readings) {
        if (reading.lemma == spelled)
            return spelled;
    }
    return readings.isEmpty() ? spelled : readings.first().lemma;
}

QByteArray readingKind(const QByteArray &tag)
{
    QByteArray kind = partOfSpeech(tag).toByteArray();
    if (tag.contains("impr"))
        kind += "+impr";
    if (tag.contains("Name") || tag.contains("Surn") || tag.contains("Patr"))
        kind += "+name";
    return kind;
}

QByteArray lemmaClass(const QByteArray &tag)
{
    const QByteArrayView part = partOfSpeech(tag);
    if (part == "ADJF" || part == "ADJS" || part == "COMP")
        return "ADJ";
    if (part == "INFN" || part == "PRTF" || part == "PRTS" || part == "GRND")
        return "VERB";
    return part.toByteArray();
}

bool isFunctionWord(const QByteArray &tag)
{
    const QByteArrayView part = partOfSpeech(tag);
    return part == "PREP" || part == "CONJ" || part == "PRCL" || part == "INTJ" || part == "NPRO"
           || tag.contains("Apro");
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
        auto line = lines.constFind(word);
        if (line == lines.constEnd())
            line = lines.insert(word, morphology.answerLine(word));
        answer += *line + u'\n';
    }
    return answer;
}
