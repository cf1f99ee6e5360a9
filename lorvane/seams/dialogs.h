#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Every message box, input dialog and file dialog of the program goes through
// here. A test switches to scripted mode: nothing is shown, each dialog
// records its texts and takes the answer set in advance.
class Dialogs {
public:
    static void showError(const QString &text);
    static void showMessage(const QString &text);
    // The error box (or the message box) of a service that is not set, with a
    // button "Открыть «Службы»" beside OK: true when that button was pressed.
    static bool showServiceNotSet(const QString &text, bool asMessage);
    // The entered text, or nothing when cancelled.
    static std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                            const QString &initial = QString());
    // The chosen file, or nothing when cancelled. The filter is written as
    // "description|pattern" pairs ("файл импорта|*.csv"); the file must exist.
    static std::optional<QString> openFileName(const QString &filter, const QString &directory);
    // The file to write, or nothing when cancelled; the dialog starts at `path`.
    static std::optional<QString> saveFileName(const QString &filter, const QString &path);

    // The program is ending: a command cut short by that shows nothing more.
    static void setProgramEnding();

    // Scripted mode, for tests.
    static void setScripted(bool scripted);
    static void setNextInput(const std::optional<QString> &answer);
    static void setNextFileName(const std::optional<QString> &answer);
    // The answer of the next box of a service that is not set (OK when none is set).
    static void setNextServicesAnswer(bool open);
    // What the dialogs showed, one entry each: "error: <text>", "message: <text>"
    // (a box of a service that is not set as well, with " [Открыть «Службы»]" after),
    // "input: <caption> | <prompt>", "open: <filter> | <directory>", "save: <filter> | <path>".
    // Open and save dialogs take their answers from one queue.
    static QStringList shown();
    static void clearShown();
};
