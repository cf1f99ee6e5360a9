#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

// A command that waits (for the network or the lemmatiser) while the windows
// stay responsive, one at a time. While it runs, every window shows
// "Стоп" and its progress (WorkIndicator), and the commands that would
// clash with it are disabled (disableWhileLongWork()).
class LongWork : public QObject {
    Q_OBJECT
public:
    static LongWork &instance();

    bool running() const { return m_running; }
    // The count of the step under way: `done` of `total`; a total of 0 is not known.
    void setProgress(int done, int total);

    // A long command that ends later, on a signal: begin() clears "Стоп" and
    // returns false when another one runs; end() when it has ended.
    bool begin();
    void end();

Q_SIGNALS:
    void runningChanged(bool running);
    void progressChanged(int done, int total);

private:
    void setRunning(bool running);

    bool m_running = false;
};

// Runs a long command: "Стоп" cleared, the work shown as running until it
// ends. A command begun while another runs does nothing (its controls are disabled).
void runLongCommand(const std::function<void()> &body);

// The controls are disabled while a long command runs.
void disableWhileLongWork(std::initializer_list<QWidget *> controls);

// "Стоп" and the progress of the long command under way, for a window's
// status bar; hidden while none runs.
class WorkIndicator : public QWidget {
    Q_OBJECT
public:
    explicit WorkIndicator(QWidget *parent = nullptr);
};
