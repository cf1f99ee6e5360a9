#include "articlebinding.h"

#include "windows/memolines.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Connects a control that has a text of its own: `read` and `write` take it
// out and put it in; `changed` is the control's signal that it changed. A
// write of the article's text does not come back into the article as typing.
template <typename Control, typename Signal>
void bindTwoWays(Control *control, Article &article, ArticleText which, Signal changed, std::function<QString()> read,
                 std::function<void(const QString &)> write)
{
    auto writing = std::make_shared<bool>(false);
    const auto show = [=, &article] {
        if (read() == article.text(which))
            return;
        *writing = true;
        write(article.text(which));
        *writing = false;
        article.setText(which, read()); // as the control holds it
    };
    QObject::connect(control, changed, &article, [=, &article] {
        if (!*writing)
            article.setText(which, read());
    });
    QObject::connect(&article, &Article::textChanged, control, [=](ArticleText changedText) {
        if (changedText == which)
            show();
    });
    show();
}

} // namespace

void bindArticleText(QPlainTextEdit *memo, Article &article, ArticleText which)
{
    const auto write = [memo](const QString &text) {
        // Lines added after the text are appended, so those already there are not laid out again.
        const QString shown = memoText(memo);
        if (!shown.isEmpty() && text.startsWith(shown)) {
            QTextCursor cursor(memo->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text.mid(shown.size()));
        } else {
            memo->setPlainText(text);
        }
    };
    bindTwoWays(
        memo, article, which, &QPlainTextEdit::textChanged, [memo] { return memoText(memo); }, write);
    QObject::connect(&article, &Article::waitingChanged, memo, [memo, which](ArticleText changed, bool waiting) {
        if (changed == which)
            setBoxWaiting(memo, waiting);
    });
}

void bindArticleText(QLineEdit *edit, Article &article, ArticleText which)
{
    bindTwoWays(
        edit, article, which, &QLineEdit::textChanged, [edit] { return edit->text(); },
        [edit](const QString &text) { edit->setText(text); });
}

void bindArticleText(QComboBox *combo, Article &article, ArticleText which)
{
    bindTwoWays(
        combo, article, which, &QComboBox::currentTextChanged, [combo] { return combo->currentText(); },
        [combo](const QString &text) { combo->setEditText(text); });
}

void bindArticleText(QListWidget *list, Article &article, ArticleText which)
{
    QAbstractItemModel *model = list->model();
    const auto read = [model] {
        QStringList lines;
        for (int row = 0; row < model->rowCount(); ++row)
            lines << model->index(row, 0).data().toString();
        return lines;
    };
    auto writing = std::make_shared<bool>(false);
    const auto show = [=, &article] {
        if (read() == article.lines(which))
            return;
        *writing = true;
        list->clear();
        list->addItems(article.lines(which));
        *writing = false;
    };
    const auto take = [=, &article] {
        if (!*writing)
            article.setLines(which, read());
    };
    // Not on a reset: the model resets as the list is destroyed. The
    // program's own clear() is a write of the article's lines.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &article, take);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &article, take);
    QObject::connect(model, &QAbstractItemModel::dataChanged, &article, take);
    QObject::connect(&article, &Article::textChanged, list, [=](ArticleText changed) {
        if (changed == which)
            show();
    });
    show();
}
