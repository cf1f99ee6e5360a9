#pragma once

#include "brief/briefdata.h"
#include "check/textcheck.h"

#include <QWidget>
#include <memory>
#include <optional>

class Article;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class MarkHighlighter;

// "Проверка текста": the text a writer types, pastes or opens, measured
// against the brief the windows hold (or a brief's .json), live as it changes.
class TextCheckWindow : public QWidget {
    Q_OBJECT
public:
    TextCheckWindow(QWidget *owner, Article &article);
    ~TextCheckWindow() override;

    // The figures of the last check, for tests and the report.
    const TextCheck &lastCheck() const { return m_check; }
    // Checks now, without waiting for the pause in typing.
    void recheck();

    // The colours of the highlighting, readable on the default palette.
    static QColor stateColour(CheckState state);
    static QColor markColour(MarkKind kind);

protected:
    void showEvent(QShowEvent *event) override;
    // Tool tips over the text: the pages a copied stretch stands on.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFigures();
    void openBrief();
    void useWindowsBrief();
    void openText();
    void saveReport();
    // The brief checked against: the file opened, else what the windows hold now.
    BriefData brief() const;
    QString briefName() const;
    void showCheck();
    void showTables();

    QPlainTextEdit *m_text = nullptr;
    QLabel *m_briefLabel = nullptr;
    QLabel *m_score = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_water = nullptr;
    QLabel *m_nausea = nullptr;
    QLabel *m_readability = nullptr;
    QLabel *m_uniqueness = nullptr;
    QLabel *m_spread = nullptr;
    QLabel *m_zones = nullptr; // the terms the title and headings lack
    QTableWidget *m_words = nullptr;
    QTableWidget *m_keys = nullptr;
    QTableWidget *m_plan = nullptr;
    QTableWidget *m_style = nullptr;
    QTableWidget *m_pages = nullptr;
    QPushButton *m_windowsBrief = nullptr;
    QTimer *m_pause = nullptr;
    MarkHighlighter *m_highlighter = nullptr;
    std::unique_ptr<TextChecker> m_checker;
    std::optional<BriefData> m_fileBrief; // a brief's .json opened instead of the windows' brief
    QString m_fileBriefPath;
    TextCheck m_check;
    Article &m_article;
};
