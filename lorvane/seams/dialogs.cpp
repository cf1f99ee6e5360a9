/*
 * Shows the program's dialogs or, in scripted mode, records their texts and answers from queues.
 * Each dialog method first passes its entry to recordScripted(), and a true result means no real
 * dialog may open. The script and the ending flag are function-local statics shared by all
 * callers. A test calls setScripted() first, since that empties the queues, then queues answers in
 * the order the dialogs will ask for them.
 */
#include "dialogs.h"

#include "error.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace {

// Once set, the message boxes return before recording, so shown() gets no entry from them either.
// Only setScripted() resets it.
bool &programEnding()
{
    static bool ending = false;
    return ending;
}

struct Script {
    bool active = false;
    // A null string stands for a cancelled dialog.
    std::deque<QString> inputs;
    std::deque<QString> fileNames;
    // Unlike the other two queues, this one may run empty: the box then counts as closed with OK.
    std::deque<bool> servicesAnswers;
    QStringList shown;
};

Script &script()
{
    static Script instance;
    return instance;
}

std::optional<QString> takeNext(std::deque<QString> &queue)
{
    if (queue.empty()) // a test that forgot an answer must not loop on a dialog
        throw Error(QStringLiteral("scripted dialog without an answer"));
    const QString answer = queue.front();
    queue.pop_front();
    // A null answer means cancelled; an empty one that is not null is a real answer, as when the
    // user confirms an empty field.
    return answer.isNull() ? std::nullopt : std::optional<QString>(answer);
}

// Records what a dialog shows when scripted; true when it must not be shown.
bool recordScripted(const QString &entry)
{
    if (script().active)
        script().shown << entry;
    return script().active;
}

// "description|pattern|..." as the file dialog writes it: "description (pattern);;...".
QString dialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Takes the parts in pairs: "файл импорта|*.csv" gives "файл импорта (*.csv)". A last part
    // without a partner is dropped, because i + 1 must still be a valid index.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return filters.join(QStringLiteral(";;"));
}

QWidget *dialogParent()
{
    // Null when none of the program's windows is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

} // namespace

void Dialogs::setProgramEnding()
{
    programEnding() = true;
}

void Dialogs::showError(const QString &text)
{
    if (programEnding())
        return;
    if (!recordScripted(QStringLiteral("error: ") + text))
        QMessageBox::critical(dialogParent(), QApplication::applicationName(), text);
}

void Dialogs::showMessage(const QString &text)
{
    if (programEnding())
        return;
    if (!recordScripted(QStringLiteral("message: ") + text))
        QMessageBox::information(dialogParent(), QApplication::applicationName(), text);
}

bool Dialogs::showServiceNotSet(const QString &text, bool asMessage)
{
    // False also stands for "do not open the services window", so nothing new opens while the
    // program ends.
    if (programEnding())
        return false;
    const QString openServices = QStringLiteral("Открыть «Службы»");
    if (recordScripted((asMessage ? QStringLiteral("message: ") : QStringLiteral("error: ")) + text
                       + QStringLiteral(" [") + openServices + u']')) {
        std::deque<bool> &answers = script().servicesAnswers;
        const bool open = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return open;
    }
    // The box needs a button of its own, so it is built by hand rather than through the static
    // QMessageBox functions.
    QMessageBox box(asMessage ? QMessageBox::Information : QMessageBox::Critical, QApplication::applicationName(), text,
                    QMessageBox::Ok, dialogParent());
    const QPushButton *open = box.addButton(openServices, QMessageBox::ActionRole);
    box.exec();
    // Compared by pointer, since an added button has no standard button code; OK and closing the
    // box both give false.
    return box.clickedButton() == open;
}

std::optional<QString> Dialogs::inputText(const QString &caption, const QString &prompt, const QString &initial)
{
    if (recordScripted(QStringLiteral("input: %1 | %2").arg(caption, prompt)))
        return takeNext(script().inputs);
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), caption, prompt, QLineEdit::Normal, initial, &ok);
    // The flag tells a cancelled dialog from an empty text that was confirmed; the string alone
    // could not.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QString> Dialogs::openFileName(const QString &filter, const QString &directory)
{
    if (recordScripted(QStringLiteral("open: %1 | %2").arg(filter, directory)))
        return takeNext(script().fileNames);
    const QString name = QFileDialog::getOpenFileName(dialogParent(), QString(), directory, dialogFilter(filter));
    // Qt returns an empty name for a cancelled file dialog, so no separate flag is needed.
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<QString> Dialogs::saveFileName(const QString &filter, const QString &path)
{
    if (recordScripted(QStringLiteral("save: %1 | %2").arg(filter, path)))
        return takeNext(script().fileNames);
    const QString name = QFileDialog::getSaveFileName(dialogParent(), QString(), path, dialogFilter(filter));
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

void Dialogs::setScripted(bool scripted)
{
    programEnding() = false;
    // Answers and entries left from an earlier test are dropped, on switching the mode off as well
    // as on.
    script() = Script();
    script().active = scripted;
}

void Dialogs::setNextInput(const std::optional<QString> &answer)
{
    // A null string given as an answer is swapped for an empty one that is not null; otherwise
    // takeNext() would read it as cancelled.
    script().inputs.push_back(answer ? (answer->isNull() ? QStringLiteral("") : *answer) : QString());
}

void Dialogs::setNextFileName(const std::optional<QString> &answer)
{
    // Here a null string and no value both end up as cancelled.
    script().fileNames.push_back(answer ? *answer : QString());
}

void Dialogs::setNextServicesAnswer(bool open)
{
    script().servicesAnswers.push_back(open);
}

QStringList Dialogs::shown()
{
    return script().shown;
}

void Dialogs::clearShown()
{
    script().shown.clear();
}
