#pragma once

#include "keys/keys.h"
#include "text/textlist.h"

#include <QString>

// Program-wide values besides the windows.
extern TextList HlWords;           // highlighted words of the search answer; made with the headings window
extern QString CurrentQuery;       // the query of the last keyword import
extern QString SelectedCell;       // the import grid's last selected cell
extern KeywordSource ImportSource; // what filled the import grid

// Back to the values at program start.
void resetProgramValues();
