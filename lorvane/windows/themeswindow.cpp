#include "themeswindow.h"

#include "article/article.h"
#include "query/themes.h"
#include "seams/command.h"
#include "windows/windowlook.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The role that holds a heading's own text on its row.
constexpr int headingRole = Qt::UserRole;

QTreeWidget *themeTree(const QString &name, const QString &first)
{
    auto *tree = new QTreeWidget;
    tree->setObjectName(name);
    tree->setColumnCount(3);
    tree->setHeaderLabels({first, QStringLiteral("Сайтов"), QStringLiteral("Заголовков")});
    // Without this the last column would stretch as well and take width from the captions in
    // column 0.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Lets the view measure one row and reuse its height, which holds as long as the rows are
    // single lines in one font.
    tree->setUniformRowHeights(true);
    return tree;
}

// A site as a reader names it: its address without the scheme and a final "/".
QString siteName(const QString &site)
{
    const QUrl url(site);
    // Text without a scheme, such as "host/a", parses as a bare path with no host, so it is shown
    // as it came.
    if (url.host().isEmpty())
        return site;
    QString name = url.adjusted(QUrl::RemoveScheme).toString().mid(2); // without "//"
    if (name.endsWith(u'/'))
        name.chop(1);
    return name;
}

// A list under its caption, as one pane.
QWidget *captioned(const QString &caption, QWidget *list)
{
    // The pane and the list start without a parent; the layout gives the list to the pane, and the
    // splitter later takes the pane, so all are deleted with the window.
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption));
    layout->addWidget(list, 1);
    return pane;
}

} // namespace

ThemesWindow::ThemesWindow(QWidget *owner, Article &article) : QWidget(owner, Qt::Window), m_article(article)
{
    setObjectName(QStringLiteral("ThemesWindow"));
    setWindowTitle(QStringLiteral("Темы заголовков"));
    setWindowFont(this, 13);
    resize(760, 640);

    m_themes = themeTree(QStringLiteral("themesTree"), QStringLiteral("Тема"));
    m_questions = themeTree(QStringLiteral("questionsTree"), QStringLiteral("Вопрос"));
    auto *toPlan = new QPushButton(QStringLiteral("В план"));
    toPlan->setObjectName(QStringLiteral("toPlanButton"));
    toPlan->setToolTip(QStringLiteral("Добавить в план отмеченные темы и вопросы"));
    auto *hint =
        new QLabel(QStringLiteral("Отметьте темы и нажмите «В план»; двойной щелчок по заголовку добавляет его."));
    hint->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(toPlan);
    // The two lists share the height by their rows; the user may move the line between them.
    m_panes = new QSplitter(Qt::Vertical);
    m_panes->setObjectName(QStringLiteral("themesSplitter"));
    m_panes->setChildrenCollapsible(false);
    m_panes->addWidget(captioned(QStringLiteral("Темы: заголовки конкурентов, сгруппированные по словам"), m_themes));
    m_panes->addWidget(captioned(QStringLiteral("Вопросы"), m_questions));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panes, 1);
    layout->addLayout(buttons);

    connectCommand(toPlan, &QPushButton::clicked, this, &ThemesWindow::addCheckedToPlan);
    for (QTreeWidget *tree : {m_themes, m_questions}) {
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem *item) { runCommand([&] { addHeadingToPlan(item); }); });
    }
}

void ThemesWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    runCommand([this] { refresh(); });
}

void ThemesWindow::refresh()
{
    const HeadingThemes themes = headingThemes(m_article);
    fill(m_themes, themes.themes);
    fill(m_questions, themes.questions);
    shareHeight();
}

void ThemesWindow::shareHeight()
{
    // Each list gets a share of the height by its rows, a quarter at least
    // (the splitter spreads the sizes given over its height in proportion).
    const int total = 1000;
    // The extra one on both sides keeps the division defined when both lists are empty: 1 / (1 +
    // 1) gives equal halves.
    const double themes = m_themes->topLevelItemCount() + 1;
    const double questions = m_questions->topLevelItemCount() + 1;
    // With 5 themes and 3 questions the share is 6 / 10, so the sizes are 600 and 400. With 29 and
    // 4 it is 30 / 35, about 0.86, held to 0.75: 750 and 250.
    const double share = std::clamp(themes / (themes + questions), 0.25, 0.75);
    const int top = int(total * share);
    m_panes->setSizes({top, total - top});
}

void ThemesWindow::fill(QTreeWidget *tree, const QList<Theme> &themes)
{
    // Deletes the old rows with their check marks, so no item pointer may be kept across a refill.
    tree->clear();
    QList<QTreeWidgetItem *> items;
    for (const Theme &theme : themes) {
        auto *item =
            new QTreeWidgetItem({theme.label, QString::number(theme.sites), QString::number(theme.headings.size())});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A box is drawn once a row has a check state. The heading rows below get none, so just
        // the top rows can be ticked.
        item->setCheckState(0, Qt::Unchecked);
        item->setToolTip(0, theme.label);
        for (int column : {1, 2})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        for (const SiteHeading &heading : theme.headings) {
            auto *child = new QTreeWidgetItem(item, {heading.text + QStringLiteral(" — ") + siteName(heading.site)});
            // The visible text has the site joined to it, so the bare heading is kept here for
            // addHeadingToPlan().
            child->setData(0, headingRole, heading.text);
            child->setToolTip(0, heading.site);
        }
        items << item;
    }
    // Until this call the rows belong to no tree; adding them together spares the view an update
    // per row.
    tree->addTopLevelItems(items);
}

// Themes go before questions, both in row order. The marks stay set afterwards; with none set the
// list is empty and the plan is untouched.
void ThemesWindow::addCheckedToPlan()
{
    QStringList labels;
    for (const QTreeWidget *tree : {m_themes, m_questions}) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->checkState(0) == Qt::Checked)
                labels << tree->topLevelItem(i)->text(0);
        }
    }
    appendToPlan(labels);
}

void ThemesWindow::addHeadingToPlan(QTreeWidgetItem *item)
{
    if (item->parent()) // a heading; a double click on a theme unfolds it
        appendToPlan({item->data(0, headingRole).toString()});
}

void ThemesWindow::appendToPlan(const QStringList &lines)
{
    QSet<QString> held;
    for (const QString &line : m_article.lines(ArticleText::Plan))
        held.insert(line.trimmed().toCaseFolded());
    QStringList added;
    for (const QString &line : lines) {
        if (held.contains(line.trimmed().toCaseFolded()))
            continue;
        held.insert(line.trimmed().toCaseFolded());
        added << line;
    }
    m_article.appendLines(ArticleText::Plan, added);
}
