#pragma once

#include "keys/keys.h"
#include "text/textlist.h"

#include <QString>

// The import's state beside the article: what filled the import grid and
// where the user stands in it.
struct ImportState {
    QString CurrentQuery;                                // the query of the last keyword import
    QString SelectedCell;                                // the import grid's last selected cell
    KeywordSource ImportSource = KeywordSource::CsvFile; // what filled the import grid
};

// The article being worked on, beyond what its windows' controls show: the
// highlighted words a search left for the next one, and the import's state.
// The program has one, made with its windows; a test makes its own.
struct Article {
    TextList HlWords = TextList::sortedUnique(); // highlighted words of the search answer not yet lemmatised
    ImportState import;

    // The highlighted words of a search whose run ended before their lemmas:
    // the next run lemmatises them with its own.
    void keepHighlighted(const QStringList &words);
    // A run took the words kept: they are in the word list now.
    void forgetHighlighted();
};
