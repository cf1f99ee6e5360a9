/*
 * Holds values the program shares and sets them back to their starting state.
 */
#include "programvalues.h"

TextList HlWords = TextList::sortedUnique();
QString CurrentQuery;
QString SelectedCell;
int ImportSource = 0;

void resetProgramValues()
{
    HlWords = TextList::sortedUnique();
    CurrentQuery.clear();
    SelectedCell.clear();
    ImportSource = 0;
}
