/*
 * Compares each caption's width in the widget's current font with the room its style leaves, and
 * widens the widget by the shortfall. Fonts and captions must therefore be set before fitCaptions
 * runs.
 */
#include "windowfont.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStyle>
#include <QStyleOption>

namespace {

// The width the control's style leaves for its caption.
int captionRoom(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->contentsRect().width() - 2 * label->margin();
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = text;
    return widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget).width();
}

} // namespace

void fitCaptions(QWidget *window)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        if (text.isEmpty())
            continue;
        // A caption 90 pixels wide with room for 75 adds 15 to the whole widget, keeping its frame
        // and padding; zero or less leaves it alone, so nothing shrinks.
        const int missing = widget->fontMetrics().horizontalAdvance(text) - captionRoom(widget, text);
        if (missing > 0)
            widget->resize(widget->width() + missing, widget->height());
    }
}
