/*
 * Builds pages that strain an HTML reader in one particular way each: deep nesting, very many
 * elements, one huge token or markup left open. A number picks the case; most cases hand an
 * opening, a repeated unit and an ending to one helper that pads the page to the wanted size. Each
 * page also holds a short ordinary paragraph.
 */
#include "hostilepages.h"

namespace {

// Repeats `unit` (with its number for "%1") until the page is `bytes` long, then closes it.
QByteArray filled(const QByteArray &start, const QString &unit, const QByteArray &end, qsizetype bytes)
{
    // The size counts the ending but is checked before a unit is added, so a page may pass it by
    // less than one unit. If start and end already fill it, no unit is added.
    QByteArray html = start;
    for (int n = 0; html.size() + end.size() < bytes; ++n)
        html += QString(unit).replace(QStringLiteral("%1"), QString::number(n)).toUtf8();
    return html + end;
}

} // namespace

HostilePage hostilePage(int number, qsizetype bytes)
{
    const QByteArray article =
        QStringLiteral("<p>Статья о пластиковых окнах: профиль, стеклопакет и монтаж.</p>").toUtf8();
    switch (number) {
    case 0: { // every text after the </div> rebuilds the 500 formatting elements left open
        QByteArray start = "<html><body><div>";
        // The ids make the elements differ: HTML parsers keep at most three identical formatting
        // elements for rebuilding, so plain b tags would not pile up.
        for (int n = 0; n < 500; ++n)
            start += "<b id=b" + QByteArray::number(n) + ">";
        return {QStringLiteral("formatting rebuilt"),
                filled(start + "</div>", QStringLiteral("<div>x</div>"), article, bytes)};
    }
    case 1: { // every text inside 250 open headings
        // The div between the headings matters: an h2 directly inside an open h2 would close it
        // instead of nesting.
        const QByteArray start = QByteArray("<html><body>").append(QByteArray("<h2><div>").repeated(250));
        return {QStringLiteral("nested headings"), filled(start, QStringLiteral("окно %1 "), article, bytes)};
    }
    case 2:
        return {QStringLiteral("100,000 links"),
                filled("<html><body><div>", QStringLiteral("<a href=\"/p/%1\">ссылка %1</a> "), article, bytes)};
    case 3: {
        const QByteArray start = QByteArray("<html><body>").append(QByteArray("<div>").repeated(100000));
        return {QStringLiteral("nested 100,000 deep"), filled(start, QStringLiteral("текст %1 "), article, bytes)};
    }
    case 4:
        return {QStringLiteral("200,000 paragraphs"),
                filled("<html><body>", QStringLiteral("<p>слово %1</p>"), article, bytes)};
    case 5:
        // The 200 bytes leave room for the markup and the paragraph around the value, so the page
        // stays just under the wanted size.
        return {QStringLiteral("an attribute of 5 MiB"),
                "<html><body><div title=\"" + QByteArray(bytes - 200, 'x') + "\">" + article + "</div></body></html>"};
    case 6:
        return {
            QStringLiteral("100,000 table cells"),
            filled("<html><body><table><tr>", QStringLiteral("<td>ячейка %1</td>"), "</tr></table>" + article, bytes)};
    case 7:
        return {QStringLiteral("lists nested deep"),
                filled("<html><body>", QStringLiteral("<ul><li>пункт %1"), article, bytes)};
    case 8:
        // The paragraph comes before the opening mark and the ending is empty, since whatever
        // follows the mark belongs to the comment.
        return {QStringLiteral("an unclosed comment"),
                filled("<html><body>" + article + "<!--", QStringLiteral("комментарий %1 "), QByteArray(), bytes)};
    case 9:
        return {QStringLiteral("an unclosed script"),
                filled("<html><body>" + article + "<script>", QStringLiteral("var a%1 = 1; "), QByteArray(), bytes)};
    case 10: // misnested formatting: the adoption agency runs for every end tag
        return {QStringLiteral("misnested formatting"),
                filled("<html><body>", QStringLiteral("<b><i><p>текст %1</b></i></p>"), article, bytes)};
    // Numbers outside 0 to 10 give a page with no name and no content.
    default:
        return {};
    }
}
