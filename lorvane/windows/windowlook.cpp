/*
 * Gives the program's windows their font, their Russian Qt texts and room for their captions. The
 * font substitution and the translator act on the whole application, while the other functions
 * work on the widget passed in. The translator is the one piece of state kept between calls.
 * fitCaptions() measures with the fonts and texts the controls have at that moment, so it comes
 * after setWindowFont() and setPixelFont().
 */
#include "windowlook.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QTranslator>

namespace {

// Qt's Russian texts of its widgets and dialogs only. The texts of files,
// sockets and parsers stay as the platform gives them: they end the
// program's own error messages ("Cannot open file "…". No such file or directory").
class WidgetTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Qt passes the name of the class a text belongs to as its context. The whole name is matched:
    // "QFileDialog" is in the set and gets translated, "QFile" is not and keeps its source text.
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        static const QSet<QByteArray> widgets{"QWidget",
                                              "QShortcut",
                                              "QDialogButtonBox",
                                              "QPlatformTheme",
                                              "QGnomeTheme",
                                              "QErrorMessage",
                                              "QScrollBar",
                                              "QFileDialog",
                                              "QLineEdit",
                                              "QWidgetTextControl",
                                              "QWizard",
                                              "QMdiSubWindow",
                                              "QMdiArea",
                                              "QDirModel",
                                              "QFileSystemModel",
                                              "QComboBox",
                                              "QFontDialog",
                                              "QColorDialog",
                                              "QDockWidget",
                                              "QDialog",
                                              "QWhatsThisAction",
                                              "QMessageBox",
                                              "QAbstractSpinBox",
                                              "QInputDialog",
                                              "QTabBar",
                                              "QProgressDialog",
                                              "CloseButton",
                                              "QKeySequenceEdit",
                                              "QApplication",
                                              "QPrintDialog",
                                              "QPageSetupWidget",
                                              "QUnicodeControlCharacterMenu",
                                              "QAccessibleActionInterface"};
        // A null string, unlike an empty one, tells Qt that nothing was found here, so it asks the
        // other translators and then falls back to the source text.
        if (!widgets.contains(QByteArray(context)))
            return QString();
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

} // namespace

// The application object must exist by now, as it owns the translator and installs it. The locale
// is set before anything can fail, so numbers and dates are formatted the Russian way even when
// this returns false.
bool loadQtRussian()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The translator lives as long as the program; windows made again find it in place.
    static WidgetTexts *translator = nullptr;
    // Set after a successful load alone: a later call installs no second copy, while a failed load
    // is tried again.
    if (translator)
        return true;
    auto *loaded = new WidgetTexts(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The application is already its parent and would otherwise hold the unused object until
        // exit.
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

// Qt tries the substitutes in the order given. Code goes on asking for "Tahoma" by name, so
// nothing else depends on which family is drawn.
void substituteTahoma()
{
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

// Starts from a new font, so weight or slant set on the window before is not carried over. The
// size must be above zero, or Qt refuses it.
void setWindowFont(QWidget *window, int pixels)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    window->setFont(font);
}

void setPixelFont(QWidget *widget, int pixels)
{
    // Works on a copy of the font the widget has now, so bold or italic stays along with the
    // family.
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

// show() comes first because activating a hidden window has no effect. raise() puts it above the
// others, and activateWindow() asks for the keyboard focus.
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
    // The margin lies inside the contents rectangle on both sides: 100 pixels with a margin of 2
    // leave 96.
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->contentsRect().width() - 2 * label->margin();
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = text;
    // The starting choice serves check boxes and whatever button is neither a push button nor a
    // radio button. The indicator and frame a style draws are thus left out of the width.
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
        // findChildren() also goes down into windows owned by this one, such as a tool window with
        // this one as parent. Their controls are left for a call on that window.
        if (widget->window() != window)
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        // Passes over widgets that are neither labels nor buttons, and those without a caption,
        // such as a button with just an icon.
        if (text.isEmpty())
            continue;
        // A caption 130 pixels wide with room for 118 lacks 12, so a control of 140 becomes 152.
        // Zero or less means it fits, and controls are not narrowed.
        const int missing = widget->fontMetrics().horizontalAdvance(text) - captionRoom(widget, text);
        // The left edge and the height stay. This suits controls placed by hand; a layout would
        // set the size again on its next pass.
        if (missing > 0)
            widget->resize(widget->width() + missing, widget->height());
    }
}
