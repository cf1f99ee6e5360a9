#include "serviceswindow.h"

#include "error.h"
#include "seams/command.h"
#include "seams/dialogs.h"
#include "settings/folders.h"
#include "settings/services.h"
#include "text/inifile.h"
#include "text/textfile.h"
#include "web/httpclient.h"
#include "windows/windowlook.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

enum class FieldKind { Text, Address, Secret, File, Seconds, DecimalSeconds };

struct ServiceField {
    const char *section;
    const char *key;
    const char16_t *label;
    const char16_t *hint;
    FieldKind kind;

    QString sectionName() const { return QString::fromLatin1(section); }
    QString keyName() const { return QString::fromLatin1(key); }
};

namespace {

struct ServiceSection {
    const char *section;
    const char16_t *title;
};

const ServiceSection sections[] = {
    {"search", u"Поиск"},       {"searchapi", u"Yandex Search API"},
    {"headings", u"Заголовки"}, {"keywords", u"Ключевые слова"},
    {"update", u"Обновление"},  {"about", u"О программе"},
    {"network", u"Сеть"},
};

// Every key of services.ini, in the file's order.
const ServiceField fields[] = {
    {"search", "xmlproxy_endpoint", u"Адрес XMLProxy",
     u"Адрес https службы, что принимает классический запрос Яндекс XML с user и key: XMLProxy "
     u"(https://xmlproxy.ru/search/xml), XMLRiver (https://xmlriver.com/search_yandex/xml), XMLStock "
     u"(https://xmlstock.com/yandex/xml/). Адрес http не подходит: ключ ушёл бы открытым текстом",
     FieldKind::Address},
    {"search", "xmlproxy_user", u"Пользователь XMLProxy",
     u"Имя пользователя учётной записи XMLProxy, обычно адрес почты. Например: user@example.com", FieldKind::Text},
    {"search", "xmlproxy_key", u"Ключ XMLProxy",
     u"Ключ учётной записи XMLProxy из её личного кабинета: строка латинских букв и цифр", FieldKind::Secret},
    {"search", "engine_base", u"Сайт поисковика",
     u"Схема и адрес поисковика, где «Открыть запрос» показывает выдачу. Например: https://yandex.ru",
     FieldKind::Address},
    {"searchapi", "api_base", u"Адрес Search API",
     u"Адрес Yandex Search API v2. Обычно: https://searchapi.api.cloud.yandex.net", FieldKind::Address},
    {"searchapi", "operation_base", u"Адрес операций",
     u"Адрес, где ждут ответа отложенного поиска. Обычно: https://operation.api.cloud.yandex.net", FieldKind::Address},
    {"searchapi", "folder_id", u"Каталог Yandex Cloud",
     u"Идентификатор каталога Yandex Cloud, где подключён Search API (консоль Yandex Cloud, строка вида "
     u"b1g…). Например: b1gexample0000000000",
     FieldKind::Text},
    {"searchapi", "api_key", u"Ключ API",
     u"Ключ API сервисного аккаунта этого каталога с ролью search-api.webSearch.user (консоль Yandex Cloud → "
     u"Сервисные аккаунты → Создать API-ключ)",
     FieldKind::Secret},
    {"searchapi", "region", u"Регион поиска",
     u"Номер региона Яндекса, для которого ищут: 213 Москва, 2 Санкт-Петербург, 225 Россия. Пусто: 213",
     FieldKind::Text},
    {"searchapi", "poll_s", u"Опрос отложенного, с",
     u"Через сколько секунд впервые спросить ответ отложенного поиска; дальше в полтора раза реже. Пусто: 30",
     FieldKind::DecimalSeconds},
    {"headings", "parser_base", u"Адрес парсера",
     u"Начало адреса службы заголовков, до /parser/parser.php. Например: https://parser.example.com. "
     u"Пусто: программа сама читает страницы выдачи",
     FieldKind::Address},
    {"headings", "parser_script_path", u"Путь к скрипту",
     u"Полный путь к скрипту парсера на его сервере. Например: /var/www/parser/parser.php", FieldKind::Text},
    {"keywords", "bukvarix_base", u"Адрес API Букварикса",
     u"Начало адреса API Букварикса. Например: https://api.bukvarix.com", FieldKind::Address},
    {"keywords", "bukvarix_key", u"Ключ API Букварикса", u"Ключ из личного кабинета Букварикса: строка букв и цифр",
     FieldKind::Secret},
    {"keywords", "wordstat_base", u"Адрес скрипта Wordstat",
     u"Начало адреса скрипта Wordstat. Например: https://wordstat.example.com", FieldKind::Address},
    {"keywords", "wordstat_token", u"Токен Wordstat", u"Токен доступа к скрипту Wordstat: строка букв и цифр",
     FieldKind::Secret},
    {"keywords", "csv_service_domain", u"Сайт выгрузки CSV",
     u"Домен сервиса ключевых слов, чью выгрузку CSV читает окно импорта. Например: example.com", FieldKind::Text},
    {"update", "server", u"Сервер обновлений",
     u"Начало адреса сервера обновлений, до /soft/. Например: https://update.example.com", FieldKind::Address},
    {"about", "publisher_site", u"Сайт программы",
     u"Начало адреса сайта программы, до /seo/lorvane/. Например: https://example.com", FieldKind::Address},
    {"network", "ca_file", u"Сертификаты центров",
     u"Необязательный файл PEM с дополнительными доверенными центрами сертификации: полный путь или путь "
     u"от папки программы",
     FieldKind::File},
    {"network", "timeout_s", u"Время ожидания, с",
     u"Сколько секунд ждать завершения каждого запроса: целое число. Пусто: 60", FieldKind::Seconds},
    {"network", "retry_s", u"Повтор при лимите, с",
     u"Через сколько секунд повторить запрос, упёршийся в лимит службы (HTTP 429, 503, код 55), если служба "
     u"не сказала сама; каждый следующий повтор вдвое позже, попыток не больше пяти. Пусто: 2",
     FieldKind::DecimalSeconds},
};

QString fieldId(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

QString servicesPath()
{
    return folders().programFile(QStringLiteral("services.ini"));
}

void showResult(QLabel *label, const QString &text, bool good)
{
    label->setText(text);
    label->setStyleSheet(good ? QStringLiteral("color: #1b6e20") : QStringLiteral("color: #b00020"));
    label->show();
}

} // namespace

ServicesWindow::ServicesWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ServicesWindow"));
    setWindowTitle(QStringLiteral("Службы"));
    setWindowFont(this, 13);
    resize(780, 680);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(buildGroups());

    m_save = new QPushButton(QStringLiteral("Сохранить"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    m_saved = new QLabel;
    m_saved->setObjectName(QStringLiteral("savedLabel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saved, 1);
    buttons->addWidget(m_save);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    auto *intro =
        new QLabel(QStringLiteral("Адреса и ключи внешних служб (файл services.ini в папке программы). "
                                  "Пустое поле: служба не задана. Сохранённое действует со следующего запроса. "
                                  "«Сохранить» записывает только поля, изменённые в этом окне: ключ, "
                                  "изменённый в файле тем временем, сохраняет новое значение."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(buttons);

    connectCommand(m_save, &QPushButton::clicked, this, &ServicesWindow::save);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

QWidget *ServicesWindow::buildGroups()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (const ServiceSection &section : sections) {
        auto *group = new QGroupBox(QString::fromUtf16(section.title));
        auto *grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        int line = 0;
        for (const ServiceField &field : fields) {
            if (qstrcmp(field.section, section.section) == 0)
                addRow(grid, line, field);
        }
        column->addWidget(group);
    }
    column->addStretch(1);
    // The groups' columns line up: labels as wide as the widest, buttons too.
    for (const char *kind : {"label", "button"}) {
        const QList<QWidget *> cells = content->findChildren<QWidget *>(QString::fromLatin1(kind));
        int widest = 0;
        for (const QWidget *cell : cells)
            widest = std::max(widest, cell->sizeHint().width());
        for (QWidget *cell : cells)
            cell->setMinimumWidth(widest);
    }
    return content;
}

void ServicesWindow::addRow(QGridLayout *grid, int &line, const ServiceField &field)
{
    const QString id = fieldId(field.sectionName(), field.keyName());
    Row row;
    row.edit = new QLineEdit;
    row.edit->setObjectName(id);
    auto *label = new QLabel(QString::fromUtf16(field.label));
    label->setObjectName(QStringLiteral("label"));
    label->setBuddy(row.edit);
    auto *hint = new QLabel(QString::fromUtf16(field.hint));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #5f6368"));
    setPixelFont(hint, 12);
    row.edit->setToolTip(hint->text());
    connect(row.edit, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_saved->clear();
    });

    QPushButton *button = nullptr;
    switch (field.kind) {
    case FieldKind::Address:
        button = row.check = new QPushButton(QStringLiteral("Проверить"));
        row.result = new QLabel;
        row.result->setWordWrap(true);
        row.result->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row.result->hide();
        connect(button, &QPushButton::clicked, this, [this, id] { runCommand([&] { check(id); }); });
        break;
    case FieldKind::Secret: {
        row.edit->setEchoMode(QLineEdit::Password);
        button = new QPushButton(QStringLiteral("Показать"));
        button->setCheckable(true);
        QLineEdit *edit = row.edit;
        connect(button, &QPushButton::toggled, edit,
                [edit](bool shown) { edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
        break;
    }
    case FieldKind::File:
        button = new QPushButton(QStringLiteral("Выбрать…"));
        connectCommand(button, &QPushButton::clicked, this, &ServicesWindow::chooseCaFile);
        break;
    case FieldKind::Seconds:
        row.edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), row.edit));
        break;
    case FieldKind::DecimalSeconds:
        row.edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,6}([.,][0-9]{0,3})?")), row.edit));
        break;
    case FieldKind::Text:
        break;
    }
    if (button) {
        button->setObjectName(QStringLiteral("button"));
        button->setAccessibleName(id);
    }

    grid->addWidget(label, line, 0);
    grid->addWidget(row.edit, line, 1);
    if (button)
        grid->addWidget(button, line, 2);
    ++line;
    grid->addWidget(hint, line++, 1, 1, 2);
    if (row.result)
        grid->addWidget(row.result, line++, 1, 1, 2);
    m_rows.insert(id, row);
}

QLineEdit *ServicesWindow::field(const QString &section, const QString &key) const
{
    return m_rows.value(fieldId(section, key)).edit;
}

QLineEdit *ServicesWindow::editOf(const ServiceField &field) const
{
    return this->field(field.sectionName(), field.keyName());
}

QPushButton *ServicesWindow::checkButton(const QString &section, const QString &key) const
{
    return m_rows.value(fieldId(section, key)).check;
}

QLabel *ServicesWindow::checkResult(const QString &section, const QString &key) const
{
    return m_rows.value(fieldId(section, key)).result;
}

void ServicesWindow::openAt(const QString &section, const QString &key)
{
    load();
    showWindow(this); // laid out by layouts: every caption has the room it asks for
    QLineEdit *edit = field(section, key);
    if (!edit)
        edit = editOf(fields[0]);
    edit->setFocus();
    m_scroll->ensureWidgetVisible(edit);
}

void ServicesWindow::load()
{
    if (m_edited)
        return; // what was typed stays until it is saved
    const IniText ini = IniFile(servicesPath()).read();
    for (const ServiceField &field : fields) {
        Row &row = m_rows[fieldId(field.sectionName(), field.keyName())];
        row.loaded = ini.readString(field.sectionName(), field.keyName());
        row.edit->setText(row.loaded);
    }
}

IniText ServicesWindow::typedIni() const
{
    IniText ini = IniFile(servicesPath()).read();
    for (const ServiceField &field : fields) {
        const Row &row = m_rows[fieldId(field.sectionName(), field.keyName())];
        const QString value = row.edit->text().trimmed();
        // A line the user did not change stays as it is, in the file as it is now.
        if (value != row.loaded && ini.readString(field.sectionName(), field.keyName()) != value)
            ini.writeString(field.sectionName(), field.keyName(), value);
    }
    return ini;
}

void ServicesWindow::save()
{
    const IniText typed = typedIni();
    const QByteArray bytes = typed.toBytes();
    // A Windows-1251 file cannot hold every character: such a value is refused, not garbled.
    const IniText written = IniText::fromBytes(bytes);
    for (const ServiceField &field : fields) {
        if (written.readString(field.sectionName(), field.keyName())
            != typed.readString(field.sectionName(), field.keyName()))
            throw Error(QStringLiteral("Значение «%1» нельзя записать в services.ini: в нём есть знаки вне кодировки "
                                       "Windows-1251")
                            .arg(QString::fromUtf16(field.label)));
    }
    // The file holds keys: it is readable by its owner only.
    writeFileBytes(servicesPath(), bytes, FileAccess::OwnerOnly);
    m_edited = false;
    load(); // the fields show the file as it is now, edits made elsewhere included
    m_saved->setText(QStringLiteral("Сохранено"));
}

void ServicesWindow::check(const QString &id)
{
    const Row row = m_rows.value(id);
    const QString address = row.edit->text().trimmed();
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        showResult(row.result, QStringLiteral("Неверный адрес: нужен адрес вида https://example.com"), false);
        return;
    }
    // The network settings as typed, so a certificate file can be tried before it is saved.
    const NetworkSettings network = ServiceSettings(typedIni(), folders().programDir).network();
    row.check->setEnabled(false);
    showResult(row.result, QStringLiteral("Проверка…"), true);
    // The request is a job: the window goes on, and other fields can be checked meanwhile.
    auto *request = new HttpBatch({{.url = address}}, network, 1, this);
    const auto ended = [this, row, request, address] {
        request->deleteLater();
        const HttpResult result = request->results().front();
        // Only the address was tried: a key, where there is one, is not.
        if (result.answer)
            showResult(row.result,
                       QStringLiteral("Адрес отвечает: ") + result.answer->statusLine
                           + QStringLiteral(" (проверен только адрес, не ключ)"),
                       true);
        else
            showResult(row.result, messageNamingHost(address, result.error), false);
        row.check->setEnabled(true);
    };
    connect(request, &Job::finished, this, ended);
    connect(request, &Job::failed, this, ended);
    request->start();
}

void ServicesWindow::chooseCaFile()
{
    QLineEdit *edit = field(QStringLiteral("network"), QStringLiteral("ca_file"));
    const QString current = edit->text().trimmed();
    const QString start =
        current.isEmpty() ? folders().programDir : QFileInfo(QDir(folders().programDir), current).absolutePath();
    const std::optional<QString> chosen =
        Dialogs::openFileName(QStringLiteral("сертификаты PEM|*.pem *.crt|все файлы|*"), start);
    if (!chosen)
        return;
    edit->setText(*chosen);
    m_edited = true;
    m_saved->clear();
}
