#pragma once

#include "morphology/dawg.h"
#include "text/words.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A lemma of a word form, and whether it was only guessed from the ending.
struct Lemma {
    QString text;
    bool guessed = false;
    bool operator==(const Lemma &) const = default;
};

// One reading of a word form: its lemma (lower case, "ё" as "е") and the
// tag of that reading in OpenCorpora's spelling ("PREP", "NOUN,inan,femn
// plur,gent", ...).
struct Reading {
    QString lemma;
    QByteArray tag;
    bool guessed = false;
};

class Morphology;
// A word's first lemma, the one texts are counted by: the likeliest, or the
// word itself in the lemmas' spelling when the dictionary has no analysis.
// `tag`, when given, gets that reading's tag (empty without an analysis).
QString firstLemma(const Morphology &morphology, const QString &word, QByteArray *tag = nullptr);
// A word of a list a writer keeps (the word list, a brief's words) as a
// lemma: the word itself when the dictionary has it as a lemma ("осел" stays
// the animal, not a form of осесть), else its first lemma ("окна" окно);
// trimmed, lower case, "ё" as "е", invisible marks left out.
QString listLemma(const Morphology &morphology, const QString &word);

// The part of speech a tag begins with: "PREP" of "PREP", "NOUN" of
// "NOUN,anim,masc sing,nomn"; a view into the tag, read in place.
QByteArrayView partOfSpeech(QByteArrayView tag);

// The class a reading's lemma belongs to, by its part of speech: NOUN, ADJ
// (comparatives and short forms too), VERB (participles and verbal adverbs
// too), NPRO, PREP, ...
QByteArray lemmaClass(const QByteArray &tag);

// The kind of a reading the dictionary's tag probabilities are averaged by:
// its part of speech, marked when it is an imperative or a name.
QByteArray readingKind(const QByteArray &tag);

// Whether a reading's tag is of a function word: a preposition, a
// conjunction, a particle, an interjection or a pronoun.
bool isFunctionWord(const QByteArray &tag);

// The Russian morphological dictionary of OpenCorpora as pymorphy2 compiles
// it (format 2.4): the word forms (words.dawg), the paradigms, suffixes and
// tags that build their lemmas, the probability of a tag given a word
// (p_t_given_w.intdawg) and the endings that predict unknown words.
class Morphology {
public:
    // Reads the dictionary in that folder. The large files are memory-mapped.
    // Fails with an Error naming the file and what is wrong with it.
    explicit Morphology(const QString &folder);
    // The same from the files' bytes, by name; `folder` names them in messages.
    Morphology(const QHash<QString, QByteArray> &files, const QString &folder);
    ~Morphology();
    Morphology(const Morphology &) = delete;
    Morphology &operator=(const Morphology &) = delete;

    // The lemmas of a word, the likeliest first, each once, in lower case
    // with "ё" written "е". A participle or a verbal adverb gives the verb's
    // infinitive, a comparative or a short form the full adjective; ordinals,
    // superlatives, patronymics and feminine surnames their own nominative
    // (see ownForms()); "1960-х" the ordinal "1960-й". The likeliest lemma is
    // the one of the highest P(tag | word) (the best of its readings; for a
    // word without probabilities, the mean of readings of its kind); among
    // lemmas tied or nearly tied there, the one met most often in real text
    // (lemma-frequencies.tsv; not for a verb read only as a participle), then
    // the dictionary's order. Readings almost never meant rank last unless
    // they are all there is: abbreviations ("им" as "имя") and nouns made
    // from an adjective that are rarer than it ("новое" for "новые"). A
    // conjunction, particle or adverb that is also a form of a pronoun is
    // named by the pronoun ("тем" тот, "чем" что), and a pronoun that is a
    // pronoun adjective's neuter used alone by the adjective outside its own
    // nominative ("этого" этот). A parenthetical that is also a verb's
    // indicative, read by the corpus about as often as the verb, is named by
    // the verb ("значит" значить). A predicative that is also a short adjective
    // is named by the adjective ("нужно" нужный). An adverb that is a noun's
    // instrumental is named by the noun when the noun is met at least twice as
    // often ("зимой" зима; "потом" stays). A noun met almost only in the
    // plural takes its plural as the lemma ("деньги"). A lone letter known only
    // as an abbreviation of a noun or adjective is itself first ("н": an initial).
    // The form is looked up without regard to case or stress marks and with
    // "е" standing for "ё"; a form the dictionary does not know is guessed by
    // its ending (words of letters only), itself first where that guess is
    // rare in running text (see parsesOfForm()). A hyphenated word is taken whole
    // when the dictionary knows it, else by its last part, the rest kept.
    // Empty: no analysis.
    QList<Lemma> lemmas(const QString &word) const;
    // The readings those lemmas come from, the likeliest first.
    QList<Reading> readings(const QString &word) const;
    // The form of a word's reading (its tag as readings() gives it) that has
    // every one of the grammemes and none of `without`, in the lemmas'
    // spelling ("москитной", "ADJF,Qual femn,sing,ablt", Nomn | Femn | Sing:
    // "москитная"); empty when the word has no such reading or form, or is
    // an unknown hyphenated word.
    QString formOf(const QString &word, const QByteArray &tag, quint32 grammemes, quint32 without = 0) const;
    // P(tag | word) × 1,000,000 of a lower-case form's reading (its tag as readings()
    // gives it) in the dictionary's annotated corpus; none for a form the corpus did not have.
    std::optional<qint32> corpusProbability(const QString &form, QByteArrayView tag) const;

    // How often a lemma comes up in ordinary Russian text (the counts of
    // lemma-frequencies.tsv, every class of it together); 0 for a lemma the
    // table lacks. The table counts `countedWords()` words of `countedLemmas()`
    // lemmas; without it all three are 0.
    double lemmaCount(const QString &lemma) const;
    double countedWords() const { return m_countedWords; }
    qsizetype countedLemmas() const { return m_countedLemmas; }

    // The answer line of the analyser: "word{lemma1|lemma2}", a guessed
    // lemma marked "lemma?", "word{word??}" when there is no analysis.
    // Both fail with an Error when the dictionary proves corrupted.
    QString answerLine(const QString &word) const;

    // What the lemma choice asks of a tag.
    enum TagFlag : quint16 {
        Abbreviation = 1,
        Ordinal = 2,
        Superlative = 4,
        Patronymic = 8,
        FeminineSurname = 16, // singular
        SpellingInBe = 32,    // "знанье", "знаньи"
        VerbClass = 64,       // a verb, its infinitive, participles or verbal adverbs
        Participle = 128,
        Infinitive = 256,
        Pronoun = 512, // a pronoun, or an adjective of a pronoun's kind (этот, весь)
        GenitivePlural = 1024,
        ShortForm = 2048, // of an adjective or participle, masculine or neuter
    };
    // The grammemes the lemma choice asks a tag about, parts of speech among them.
    enum Grammeme : quint32 {
        Anum = 1 << 0,
        Supr = 1 << 1,
        Patr = 1 << 2,
        Surn = 1 << 3,
        Vbe = 1 << 4,
        Vbi = 1 << 5,
        Infn = 1 << 6,
        Abbr = 1 << 7,
        Masc = 1 << 8,
        Femn = 1 << 9,
        Neut = 1 << 10,
        Sing = 1 << 11,
        Plur = 1 << 12,
        Nomn = 1 << 13,
        Gent = 1 << 14,
        Apro = 1 << 15,
        Npro = 1 << 16,
        Prtf = 1 << 17,
        Prts = 1 << 18,
        Adjs = 1 << 19,
        Name = 1 << 20,
        Impr = 1 << 21,
        Ablt = 1 << 22,
        Prnt = 1 << 23,
        Indc = 1 << 24,
    };

private:
    struct Parse {
        QString lemma;
        quint16 tag;
        quint16 paradigm = 0;
        quint16 formIndex = 0;
        QString form; // as the paradigm spells it ("ё" where the dictionary has it)
    };
    // How often a lemma of a class comes up in real Russian text, and the share of its nouns' plural forms.
    struct LemmaFrequency {
        float count = 0;
        float pluralShare = 0;
    };
    void load(const std::function<QByteArrayView(const QString &name)> &file);
    void readParadigms(QByteArrayView paradigms);
    QString path(const QString &name) const;
    QByteArrayView mapFile(const QString &name);
    // The analyses of a lower-case form found in the dictionary, in its order.
    QList<Parse> known(const QString &form) const;
    // The analyses guessed from the form's ending, likeliest first.
    QList<Parse> predicted(const QString &form) const;
    // Lists the keys below `index`; a corrupted file fails, naming it.
    void completeOrFail(const Dawg &dawg, const QString &name, quint32 index,
                        const std::function<bool(QByteArrayView)> &visit) const;
    QString normalForm(quint16 paradigm, quint16 formIndex, const QString &form) const;
    // The form at `target` of the paradigm of a word that is its form `formIndex`.
    QString formAt(quint16 paradigm, quint16 formIndex, const QString &form, quint16 target) const;
    // The form of the word's paradigm whose tag has all the grammemes and none of
    // `without`, of the series the word's own form is of (the longest shared
    // beginning); empty when there is none.
    QString formWith(const Parse &parse, quint32 grammemes, quint32 without = 0) const;
    // Readings the dictionary files under another word take their own nominative:
    // ordinals (not the cardinal), superlatives (not the positive), patronymics
    // (not the first name), feminine surnames (not the masculine) and spellings
    // in -нье (not -ние). A verb is named by its infinitive and a word by its
    // full form where the paradigm starts with a participle or an abbreviation.
    void ownForms(QList<Parse> &parses) const;
    // Orders the analyses: the likeliest lemma first (see lemmas()).
    void likeliestFirst(const QString &form, QList<Parse> &parses) const;
    struct LemmaGroup;
    using LemmaGroups = QVarLengthArray<LemmaGroup, 8>;
    // The analyses by lemma and class, in the dictionary's order; when there are
    // several, each weighed: its best P(tag | word), its lemma's frequency and
    // what kind of readings it has.
    LemmaGroups weighedGroups(const QString &form, const QList<Parse> &parses) const;
    // Marks the readings almost never meant in running text (see lemmas()).
    void markRare(LemmaGroups &groups, const QList<Parse> &parses) const;
    // The likeliest first: by P(tag | word), then near-ties by frequency.
    static void putLikeliestFirst(LemmaGroups &groups);
    static bool nearlyTied(const LemmaGroup &group, const LemmaGroup &likeliest);
    // Puts first the reading mystem names a word by where that is not the
    // likeliest: a pronoun, a parenthetical's verb, a predicative's adjective,
    // an instrumental's noun.
    void nameAsMystemDoes(LemmaGroups &groups, const QList<Parse> &parses) const;
    // Whether a group's lemma is the word itself, as the dictionary spells it ("шёпотом" for "шепотом").
    static bool isItself(const LemmaGroup &group, const QList<Parse> &parses);
    bool hasReadingWith(const LemmaGroup &group, const QList<Parse> &parses, quint32 grammemes) const;
    // P(t|w) × 1,000,000; for a word the dictionary has no probabilities
    // for, the mean probability of readings of that kind.
    qint32 tagProbability(const QString &form, quint16 tag) const;
    LemmaFrequency frequency(const QString &lemma, quint16 tag) const;
    void readFrequencies(QByteArrayView table);
    // The analyses of a form, the likeliest first; `guessed`: from the ending. An
    // unknown word whose likeliest guess is rare in running text (see
    // isRareGuess()) is first read as itself, a noun in the nominative: unknown
    // words in running text are mostly names and loanwords (Митчелл, Роуч,
    // Чуново), while the endings are counted over the dictionary's forms, where
    // every word has its genitive plural and every adjective and participle its
    // short forms.
    QList<Parse> parsesOfForm(const QString &form, bool *guessed) const;
    // A genitive plural with no ending ("митчелл" of "митчелла"), of a feminine
    // or neuter noun ("плиний" of "плиния") or of a first name ("сатпаев" of
    // "сатпай"); a masculine or neuter short adjective or participle ("роуч" of
    // "роучий", "юхан" of "юхать"); an imperative ("хартли" of "хартлить").
    bool isRareGuess(const Parse &parse, const QString &form) const;
    // A lone letter the dictionary knows only as an abbreviation of a noun or an
    // adjective ("н" наш, наука; "м" метр) is first read as itself too: in running
    // text it is mostly an initial ("Н. В. Гоголь") or a unit kept as written.
    // "т" (так) and "д" (далее) of "и т. д." stay, as do prepositions.
    bool isAbbreviatedLetter(const QString &form, const QList<Parse> &parses) const;
    // The same for a word in any case; an unknown hyphenated word by its last part.
    QList<Parse> parses(const QString &word, bool *guessed) const;

    QString m_folder;
    std::vector<std::unique_ptr<QFile>> m_files; // mapped while the dictionary lives
    QHash<QString, QByteArray> m_givenFiles;
    Dawg m_words;
    Dawg m_tagProbabilities;
    std::vector<Dawg> m_predictionSuffixes; // one per paradigm prefix
    QStringList m_paradigmPrefixes;
    QStringList m_suffixes;
    std::vector<QByteArray> m_tags;          // opencorpora-int spelling (Latin letters)
    std::vector<QByteArray> m_tagClasses;    // lemmaClass() of each tag
    std::vector<quint16> m_tagFlags;         // TagFlag bits of each tag
    std::vector<quint32> m_tagGrammemes;     // Grammeme bits of each tag
    std::vector<QString> m_tagClassKeys;     // "|NOUN": the class part of a frequency's key
    std::vector<qint32> m_kindProbabilities; // P × 1,000,000 of readings of each tag's kind, for words without P(t|w)
    std::vector<bool> m_productive;          // tags that may be guessed
    std::vector<std::vector<quint16>> m_paradigms;
    QHash<QString, LemmaFrequency> m_frequencies; // "lemma|class"
    QStringList m_frequencyClasses;               // "|class" of each class the table has
    double m_countedWords = 0;
    qsizetype m_countedLemmas = 0;
    int m_maxSuffixLength = 5;
    std::optional<quint16> m_ordinalTag;             // an ordinal's masculine nominative: what "1960-х" is read as
    std::optional<quint16> m_masculineNominativeTag; // what an unknown "митчелл" is read as first
};

// The analyser's answer for a text: for each of its words (runs of letters
// and digits, a hyphen between two such runs joining them) its answer line
// and "\n".
QString analyserAnswer(const Morphology &morphology, const QString &text);
