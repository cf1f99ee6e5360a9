#pragma once

#include "article/article.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// Binds a control to one of the article's texts both ways: the control
// shows the text from the start, what the user types is in the article at
// once, and what a command writes into the article appears in the control.
void bindArticleText(QPlainTextEdit *memo, Article &article, ArticleText which);
void bindArticleText(QLineEdit *edit, Article &article, ArticleText which);
// The combo box's edit text.
void bindArticleText(QComboBox *combo, Article &article, ArticleText which);
// A list widget, an item a line.
void bindArticleText(QListWidget *list, Article &article, ArticleText which);
