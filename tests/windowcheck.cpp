/*
 * Checks the layout of a Qt window for tests: captions that do not fit, a control off its designed
 * place, sibling controls that cover each other. clippedCaptions compares the two numbers
 * roomAndNeed works out for a control; overlappingControls starts collectOverlaps, which walks
 * down the widget tree and adds to one shared list. Sizes come from the widget's own style and
 * font, so results follow the platform the test runs on. No state is kept between calls.
 */
#include "windowcheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QWidget>

namespace {

// The width the style leaves for the text of a control, and the width its text needs.
std::pair<int, int> roomAndNeed(const QWidget *widget, const QString &text)
{
    // Both numbers are pixel widths of the text set on one line; clippedCaptions replaces them
    // with heights for a label that wraps.
    const int need = widget->fontMetrics().horizontalAdvance(text);
    // The margin lies inside the contents rectangle on both sides: 100 wide with a margin of 4
    // leaves 92.
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return {label->contentsRect().width() - 2 * label->margin(), need};
    if (auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        return {button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width(), need};
    }
    // Whatever is neither a label, a push button nor a radio button is measured as a check box,
    // whose contents start after the indicator.
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = text;
    const auto element =
        qobject_cast<const QRadioButton *>(widget) ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents;
    return {widget->style()->subElementRect(element, &option, widget).width(), need};
}

} // namespace

QStringList clippedCaptions(const QWidget *window)
{
    // A caption set just now is laid out on the next pass of the event loop: measure after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList clipped;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        // findChildren goes down into dialogs owned by this window too, so the window each widget
        // belongs to is compared.
        if (widget->window() != window)
            continue; // another window it owns
        // isVisibleTo asks whether the widget would show if the window did, so a window not yet on
        // screen can be measured.
        if (!widget->isVisibleTo(window))
            continue; // on a tab not shown, laid out when it is
        QString text;
        if (auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text();
        else
            continue;
        if (text.isEmpty() || widget->objectName().isEmpty())
            continue; // parts of other controls (a combo box's own button) have no name
        auto [room, need] = roomAndNeed(widget, text);
        // A label that wraps its words has the room of its height.
        if (auto *label = qobject_cast<const QLabel *>(widget); label && label->wordWrap()) {
            // The width found above sets where lines break, so this must run before room is
            // overwritten with the height. The very tall rectangle keeps height from playing a
            // part.
            need = label->fontMetrics().boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text).height();
            room = label->contentsRect().height() - 2 * label->margin();
        }
        // Text that fills its room exactly still fits: 50 in 50 passes, 51 in 50 is listed.
        if (need > room)
            clipped << QStringLiteral("%1: %2 (%3 > %4)").arg(widget->objectName(), text).arg(need).arg(room);
    }
    return clipped;
}

void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("LORVANE_SCREENSHOTS");
    // A name "main" ends up as "main.png" in the folder.
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

bool placedAsDesigned(const QWidget *widget, const QRect &designed)
{
    // The geometry is relative to the parent widget, so the designed rectangle must be too.
    // Designed 10,20 80x25 accepts an actual 10,20 95x25, but not 12,20 80x25 or a width of 79.
    const QRect actual = widget->geometry();
    if (actual.topLeft() == designed.topLeft() && actual.height() == designed.height()
        && actual.width() >= designed.width())
        return true;
    qWarning("%s at %d,%d %dx%d, designed %d,%d %dx%d", qPrintable(widget->objectName()), actual.x(), actual.y(),
             actual.width(), actual.height(), designed.x(), designed.y(), designed.width(), designed.height());
    return false;
}

namespace {

// Controls whose children are parts of the control itself.
bool isWholeControl(const QWidget *widget)
{
    // collectOverlaps does not go below these, since a combo box or scroll area lays its inner
    // widgets over each other on purpose.
    return qobject_cast<const QAbstractScrollArea *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTabBar *>(widget)
           || qobject_cast<const QStatusBar *>(widget) || qobject_cast<const QMenuBar *>(widget);
}

// Where a control draws: a check box or radio button without caption is only its indicator.
QRect drawnRect(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    const bool radio = qobject_cast<const QRadioButton *>(widget);
    if (!button || !button->text().isEmpty() || !(radio || qobject_cast<const QCheckBox *>(widget)))
        return widget->geometry();
    QStyleOptionButton option;
    option.initFrom(widget);
    const QRect indicator = widget->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, widget);
    // The style answers in the widget's own coordinates. Moving by its position gives parent
    // coordinates, as geometry() does: an indicator at 0,4 in a box at 100,50 lies at 100,54.
    return indicator.translated(widget->pos());
}

void collectOverlaps(const QWidget *parent, QStringList &found)
{
    QList<const QWidget *> children;
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        // Layouts and other plain objects fail the cast; owned windows and hidden children take no
        // room beside their siblings.
        if (child && !child->isWindow() && child->isVisibleTo(parent))
            children << child;
    }
    for (qsizetype i = 0; i < children.size(); ++i) {
        // Starting at i + 1 takes each pair once and never a control with itself. Siblings share a
        // parent, so their rectangles compare directly.
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            const QRect shared = drawnRect(children[i]).intersected(drawnRect(children[j]));
            // Frames that only share a border line are let through: an overlap one pixel wide or
            // high does not count, 2x2 does. Disjoint rectangles give an empty one.
            if (shared.width() > 1 && shared.height() > 1)
                found << children[i]->objectName() + u" over "_qs + children[j]->objectName();
        }
        if (!isWholeControl(children[i]))
            collectOverlaps(children[i], found);
    }
}

} // namespace

QStringList overlappingControls(const QWidget *window)
{
    QStringList found;
    collectOverlaps(window, found);
    return found;
}
