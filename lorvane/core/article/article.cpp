/*
 * Gathers highlighted words over several calls until they are cleared.
 */
#include "article/article.h"

void Article::keepHighlighted(const QStringList &words)
{
    HlWords.addAll(words);
}

void Article::forgetHighlighted()
{
    HlWords.clear();
}
