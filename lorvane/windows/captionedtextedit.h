#pragma once

#include <QPlainTextEdit>

class QLabel;

// A text box with its caption in a strip along its top edge, inside its
// frame, as a table shows its header: the box keeps its place and size, and
// its text and vertical scroll bar start below the caption.
class CaptionedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CaptionedTextEdit(QWidget *parent = nullptr);

    void setCaption(const QString &text);
    QString caption() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCaption();

    QLabel *m_caption = nullptr;
};
