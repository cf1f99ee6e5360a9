/*
 * Keeps a label in the space that the viewport's top margin frees. setCaption() sets that margin
 * and placeCaption() fits the label into it, again on each resize.
 */
#include "captionedtextedit.h"

#include <QLabel>
#include <QResizeEvent>

CaptionedTextEdit::CaptionedTextEdit(QWidget *parent) : QPlainTextEdit(parent), m_caption(new QLabel(this))
{
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Button);
    m_caption->setForegroundRole(QPalette::ButtonText);
    m_caption->setIndent(4);
    m_caption->hide();
}

void CaptionedTextEdit::setCaption(const QString &text)
{
    m_caption->setText(text);
    m_caption->setVisible(!text.isEmpty());
    // Set before placeCaption(), which takes the strip's height from it: a 20 pixel hint gives 22,
    // an empty caption 0.
    setViewportMargins(0, text.isEmpty() ? 0 : m_caption->sizeHint().height() + 2, 0, 0);
    placeCaption();
}

QString CaptionedTextEdit::caption() const
{
    return m_caption->text();
}

void CaptionedTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeCaption();
}

void CaptionedTextEdit::placeCaption()
{
    const QRect inside = contentsRect();
    m_caption->setGeometry(inside.left(), inside.top(), inside.width(), viewportMargins().top());
}
