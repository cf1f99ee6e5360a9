/*
 * Keeps one shared running state for long commands and tells the windows of changes by signals. A
 * command passes begin(), reports its steps with setProgress() and finishes with end();
 * runLongCommand() wraps this pair around a body. Indicators and disabled controls hold no state
 * of their own about the work and just follow the signals.
 */
#include "longcommand.h"

#include "stopping.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

LongWork &LongWork::instance()
{
    static LongWork work;
    return work;
}

void LongWork::setProgress(int done, int total)
{
    Q_EMIT progressChanged(done, total);
}

void LongWork::setRunning(bool running)
{
    // Set before the signals go out, so a slot that asks running() gets the new state.
    m_running = running;
    Q_EMIT runningChanged(running);
    // A total of 0 hides the progress bars, so the next command does not start with the old count.
    if (!running)
        Q_EMIT progressChanged(0, 0);
}

bool LongWork::begin()
{
    if (m_running)
        return false;
    // Cleared before the work is announced; a request left from the previous command would
    // otherwise still stand for this one.
    Stopping::instance().clear();
    setRunning(true);
    return true;
}

void LongWork::end()
{
    setRunning(false);
}

void runLongCommand(const std::function<void()> &body)
{
    LongWork &work = LongWork::instance();
    if (!work.begin())
        return;
    // Runs when the body throws as well, so a failed command does not leave the work marked as
    // running and block later ones. The exception itself goes on to the caller.
    const auto ended = qScopeGuard([&work] { work.end(); });
    body();
}

void disableWhileLongWork(std::initializer_list<QWidget *> controls)
{
    for (QWidget *control : controls) {
        // The control is the connection's context, so the connection goes when the control is
        // destroyed.
        QObject::connect(&LongWork::instance(), &LongWork::runningChanged, control,
                         [control](bool running) { control->setEnabled(!running); });
    }
}

WorkIndicator::WorkIndicator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("workIndicator"));
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("workProgress"));
    progress->setMaximumWidth(160);
    progress->setMaximumHeight(18);
    progress->setFormat(QStringLiteral("%v из %m"));
    progress->hide();
    auto *stop = new QPushButton(QStringLiteral("Стоп"));
    stop->setObjectName(QStringLiteral("stopButton"));
    stop->setToolTip(QStringLiteral("Остановить: файлы и списки останутся, как были до команды"));
    stop->setMaximumHeight(20);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progress);
    layout->addWidget(stop);
    // Hidden explicitly, because a child widget would otherwise appear together with its window.
    hide();

    connect(stop, &QPushButton::clicked, this, [] { Stopping::instance().request(); });
    connect(&LongWork::instance(), &LongWork::runningChanged, this, &QWidget::setVisible);
    connect(&LongWork::instance(), &LongWork::progressChanged, this, [progress](int done, int total) {
        progress->setVisible(total > 0);
        // With a total of 0 the range is left alone, since setRange(0, 0) would turn the bar into
        // a busy indicator. Progress (3, 10) reads "3 из 10".
        if (total > 0) {
            progress->setRange(0, total);
            progress->setValue(done);
        }
    });
}
