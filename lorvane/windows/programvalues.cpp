#include "programvalues.h"

TextList HlWords = TextList::sortedUnique();
QString CurrentQuery;
QString SelectedCell;
KeywordSource ImportSource = KeywordSource::CsvFile;

void resetProgramValues()
{
    HlWords = TextList::sortedUnique();
    CurrentQuery.clear();
    SelectedCell.clear();
    ImportSource = KeywordSource::CsvFile;
}
