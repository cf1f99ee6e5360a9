#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QTextDocument;

// "Справка": the user's guide (docs/guide/guide.md, with its pictures),
// rendered by Qt's Markdown reader; its table of contents and links work,
// and Ctrl+F finds text in it.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *owner);

    // The guide as it ships: beside the programs (guide/guide.md), or where
    // the package puts it (/usr/share/doc/lorvane/guide/guide.md); empty when neither has it.
    static QString guidePath();
    // The anchor a heading gets, as the guide's links name it: lower case,
    // spaces as "-", punctuation left out ("Шаблон tz.txt" → "шаблон-tztxt").
    static QString headingAnchor(const QString &heading);

    QTextBrowser *browser() const { return m_browser; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    static void fitPictures(QTextDocument *document);
    void findNext();

    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_find = nullptr;
    bool m_loaded = false;
};
