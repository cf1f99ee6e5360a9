#include "windowlook.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

void substituteTahoma()
{
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

void setWindowFont(QWidget *window, int pixels)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    window->setFont(font);
}

void setPixelFont(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

void showWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// The width the control's style leaves for its caption.
int captionRoom(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->contentsRect().width() - 2 * label->margin();
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = text;
    QStyle::SubElement contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QPushButton *>(widget))
        contents = QStyle::SE_PushButtonContents;
    else if (qobject_cast<QRadioButton *>(widget))
        contents = QStyle::SE_RadioButtonContents;
    return widget->style()->subElementRect(contents, &option, widget).width();
}

} // namespace

void fitCaptions(QWidget *window)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window)
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        if (text.isEmpty())
            continue;
        const int missing = widget->fontMetrics().horizontalAdvance(text) - captionRoom(widget, text);
        if (missing > 0)
            widget->resize(widget->width() + missing, widget->height());
    }
}
