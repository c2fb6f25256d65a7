/*
 * Holds one table of command entries, each with a synopsis, English and Russian summaries and
 * completion words. From it are built the usage text, the command names, each command's options
 * and words for completion, and the manual's roff command list. Entries whose name has a space
 * ("history show") belong to the command named by the first word, so their options and words merge
 * into it. An entry with an empty summary shares the description of the entry after it: the usage
 * prints no summary for it, and the manual joins it through .TQ.
 */
#include "cli/CommandDocs.h"

#include <QRegularExpression>
#include <QSet>
#include <array>

namespace velt {

namespace {

// Synopsis pieces shared by several entries. Literal concatenation joins them to the text around
// them, and both are undefined after the table.
#define DEVICE "--port PORT [--speed BAUD] [--address A]"
#define CALIBRATOR "--calibrator-port PORT\n[--calibrator-speed BAUD] [--calibrator-address A] --channel N"

// 22 entries, which the usage and the manual list in this order; --help comes last, and only the
// manual prints it.
constexpr std::array<CommandDoc, 22> kCommands{{
    {"ports", "", "list the serial ports, one a line", "список последовательных портов, по одному в строке", ""},
    {"exchange", "--port PORT [--speed BAUD] [--calibrator] [--no-retry] [--quiet] BODY",
     "one exchange of the request body BODY (for example \":1;0;\")",
     "один обмен с телом запроса BODY (например \":1;0;\")", ""},
    {"identify", DEVICE, "connect to a device and print its identity",
     "подключиться к прибору и вывести его тип, версию и семейство", ""},
    {"search", "[--port PORT]... [--speed BAUD]... [--addresses MIN-MAX]", "search for devices",
     "поиск приборов по портам, скоростям и адресам", ""},
    {"simulate",
     "--link PATH [--device KIND:ADDRESS:BAUD]... [--calibrator ADDRESS:BAUD[:MODEL]]\n"
     "[--wire ADDRESS:CHANNEL[:unplugged]]... [--tuned] [--bad-reading ADDRESS:MA:VALUE]...\n"
     "[--refuse-write ADDRESS:N]...",
     "serve simulated devices on a pseudo-terminal linked at PATH (--tuned: the wired\n"
     "devices well calibrated; :unplugged: that input reads as not connected;\n"
     "--bad-reading: the wired device reads VALUE, e.g. nan, while the calibrator generates MA;\n"
     "--refuse-write: the device at ADDRESS refuses its N-th block write)",
     "имитатор приборов на псевдотерминале со ссылкой PATH (--tuned: подключённые к стенду\n"
     "приборы хорошо откалиброваны; :unplugged: этот вход читается как неподключённый;\n"
     "--bad-reading: прибор показывает VALUE, например nan, пока калибратор выдаёт MA мА;\n"
     "--refuse-write: прибор с адресом ADDRESS отказывает в N-й записи блока)",
     ""},
    {"calibrator", "identify|measure|generate MA --port PORT [--speed BAUD] [--address A]",
     "identify the calibrator, print what it measures (mA) or key in an output current",
     "опознать калибратор, вывести измеренный ток (мА) или задать выходной ток", "identify measure generate"},
    {"memory-read", DEVICE,
     "read the whole device memory and print every page as page-read does, each under\n"
     "its page-read arguments in brackets ([header], [params --channel 1], ...)",
     "прочитать всю память прибора и вывести каждую страницу так, как её выводит page-read,\n"
     "под строкой с аргументами page-read в скобках ([header], [params --channel 1], ...)",
     ""},
    {"memory-save", DEVICE " FILE", "", "", ""},
    {"memory-load", DEVICE " FILE", "save the device memory to FILE.bin, or write FILE.bin into the device (a file\n"
     "that does not look like this device's memory only with --yes)",
     "сохранить память прибора в FILE.bin или записать FILE.bin в прибор (файл,\n"
     "не похожий на память этого прибора, только с --yes)", ""},
    {"connection-write", DEVICE " --new-address A --new-speed BAUD",
     "store a new network address and line speed in the device",
     "записать в прибор новый сетевой адрес и скорость обмена", ""},
    {"page-read", DEVICE " PAGE [TARGET]", "", "", "header params relays indication other adc dac tcorr manual"},
    {"page-write", DEVICE " PAGE [TARGET] NAME=VALUE...",
     "read a page (header, params, relays, indication, other, adc, dac, tcorr,\n"
     "manual) or set its controls and write it; params takes TARGET --channel N\n"
     "(page N) or --input I --output O (the combined panel of the channel matrix);\n"
     "dac takes --channel N (output N); the relay table's cells are\n"
     "named btn_ROW_COLUMN and ed_ROW_COLUMN",
     "прочитать страницу (header, params, relays, indication, other, adc, dac, tcorr,\n"
     "manual) или задать её поля и записать; для params TARGET — --channel N\n"
     "(страница N) или --input I --output O (общая панель матрицы каналов);\n"
     "для dac — --channel N (выход N); ячейки таблицы реле называются\n"
     "btn_СТРОКА_СТОЛБЕЦ и ed_СТРОКА_СТОЛБЕЦ",
     "header params relays indication other adc dac tcorr manual"},
    {"factory-settings", DEVICE,
     "write the factory settings (address 1 at 9600 bit/s afterwards) and read the memory back",
     "записать заводские настройки (затем адрес 1, 9600 бит/с) и прочитать память обратно", ""},
    {"readings", DEVICE " --cycles N [--period SECONDS]\n[--archive FILE] [--add-date]",
     "poll the live readings N times, one tab-separated row per cycle (Ctrl+C stops)",
     "опросить текущие показания N раз, по строке с табуляциями за цикл (Ctrl+C — стоп)", ""},
    {"verify", DEVICE " " CALIBRATOR "\n[--modes adc,05,020,420] [--class 0.1] [--coef07|--no-coef07] [--report FILE] [--yes|--no]",
     "verify a channel: print the run log, NAME=VALUE per result field filled and the\n"
     "conclusion; exit 0 when every checked path passed, 3 when one failed; --yes ends the\n"
     "run at the first failed step, --no repeats a failed step up to 3 times; --coef07 and\n"
     "--no-coef07 override the settings' coefficient 0.7; Ctrl+C ends the run with the\n"
     "device restored (130)",
     "поверка канала: журнал прогона, NAME=VALUE по каждому заполненному полю результата и\n"
     "заключение; код 0, когда все проверенные пути годны, 3 — когда один не годен; --yes\n"
     "завершает прогон на первом неудачном шаге, --no повторяет неудачный шаг до 3 раз;\n"
     "--coef07 и --no-coef07 задают коэффициент 0,7 вместо файла настроек; Ctrl+C завершает\n"
     "прогон с восстановлением прибора (130)",
     ""},
    {"accept", DEVICE " " CALIBRATOR "\n[--class 0.1] [--coef07|--no-coef07] [--report FILE] [--yes|--no]",
     "the acceptance test of output channel N, printed and ended as verify",
     "приёмо-сдаточное испытание выходного канала N; вывод и коды как у verify", ""},
    {"calibrate", "adc|dac|all " DEVICE " " CALIBRATOR " [--modes 05,420]\n[--temperature T] [--yes|--no]",
     "calibrate an input (adc), an output in its modes (dac) or both (all) against the\n"
     "calibrator; the run log on stdout, questions answered by --yes/--no (a failed step\n"
     "always ends the run); exit 0 when the device passed; Ctrl+C, SIGTERM or SIGHUP end\n"
     "the run with the device's parameters restored (exit 130)",
     "калибровка входа (adc), выхода в его режимах (dac) или обоих (all) по калибратору;\n"
     "журнал прогона в stdout, вопросы — по --yes/--no (неудачный шаг всегда завершает\n"
     "прогон); код 0, когда прибор годен; Ctrl+C, SIGTERM или SIGHUP завершают прогон\n"
     "с восстановлением параметров прибора (код 130)",
     "adc dac all"},
    {"history",
     "[--serial S] [--kind K] [--procedure P] [--outcome O] [--since DATE] [--until DATE]\n[--format table|csv|json]",
     "list the recorded runs newest first (K 0-4; P adc, dac, all, verify, accept,\n"
     "factory-settings; O passed, failed, cancelled, interrupted, error; DATE YYYY-MM-DD)",
     "записанные прогоны из журнала, новые первыми (K 0-4; P adc, dac, all, verify, accept,\n"
     "factory-settings; O passed, failed, cancelled, interrupted, error; DATE ГГГГ-ММ-ДД)",
     "show push"},
    {"history show", "ID", "print one run (ID or a unique beginning of it)",
     "вывести один прогон (ID или его однозначное начало)", ""},
    {"history push", "", "send the runs kept in the local file to the configured server, each once",
     "отправить прогоны из локального файла журнала на сервер, каждый один раз", ""},
    {"certificate", "ID --output FILE.pdf", "write the run's certificate", "записать сертификат прогона в PDF", ""},
    {"--help", "", "print this usage to stdout", "вывести эту справку в stdout", ""},
}};

#undef DEVICE
#undef CALIBRATOR

QString topLevel(const char* name)
{
    // The command an entry belongs to is its name up to the first space, so "history push" gives
    // "history".
    return QString::fromLatin1(name).section(u' ', 0, 0);
}

QStringList lines(const char* text)
{
    // Texts hold several lines split on '\n'. A text without one gives a single line, and an empty
    // text gives one empty line.
    return QString::fromUtf8(text).split(u'\n');
}

// roff: a hyphen is "\-", a backslash "\e"; a line starting with "." or "'" is kept as text.
QString roffText(const QString& text)
{
    QString out = text;
    // Backslashes are escaped before hyphens; otherwise the backslash of each "\-" would be
    // escaped again. Example: "a-b\c" becomes "a\-b\ec".
    out.replace(u'\\', QStringLiteral("\\e"));
    out.replace(u'-', QStringLiteral("\\-"));
    // A leading \& keeps roff from reading the line as a request.
    if (out.startsWith(u'.') || out.startsWith(u'\'')) {
        out.prepend(QStringLiteral("\\&"));
    }
    return out;
}

} // namespace

std::span<const CommandDoc> commandDocs()
{
    // The table itself as a span, so callers see every entry, including --help and the ones
    // without a summary.
    return kCommands;
}

QString usageText()
{
    // The global options head the usage, which is why the --help entry is skipped below.
    QString text = QStringLiteral("usage: velt-orn-cli [--settings FILE] [--yes] COMMAND ...\n"
                                  "       velt-orn-cli --version | --help\n");
    for (const CommandDoc& doc : kCommands) {
        if (QLatin1String(doc.name).startsWith(QLatin1String("--"))) {
            continue; // the global options are in the first lines
        }
        const QStringList synopsis = lines(doc.synopsis);
        QString first = QStringLiteral("  ") + QLatin1String(doc.name);
        // The first synopsis line follows the name; an empty synopsis, as for ports, leaves the
        // name alone on its line.
        if (!synopsis.first().isEmpty()) {
            first += u' ' + synopsis.first();
        }
        text += first + u'\n';
        // Further synopsis lines are indented eleven spaces and summary lines six, so they sit
        // under the command name.
        for (const QString& more : synopsis.mid(1)) {
            text += QStringLiteral("           ") + more + u'\n';
        }
        // memory-save and page-read have no summary and print only their synopsis, leaving the
        // description to the entry that follows.
        if (*doc.summary != '\0') {
            for (const QString& line : lines(doc.summary)) {
                text += QStringLiteral("      ") + line + u'\n';
            }
        }
    }
    text += QStringLiteral("  calibrate, verify, accept and factory-settings end with run=ID when the run was recorded\n");
    return text;
}

QStringList commandNames()
{
    QStringList names;
    for (const CommandDoc& doc : kCommands) {
        const QString name = topLevel(doc.name);
        // Names are kept in table order without repeats, so the three history entries give one
        // "history"; --help is left out.
        if (!name.startsWith(QLatin1String("--")) && !names.contains(name)) {
            names.append(name);
        }
    }
    return names;
}

QStringList commandOptions(const QString& command)
{
    // Options are read out of the synopsis text itself, in order of first appearance. Example:
    // calibrate gives --port, --speed, --address, --calibrator-port and so on, including those on
    // its continuation lines.
    static const QRegularExpression option(QStringLiteral("--[a-z0-9][a-z0-9-]*"));
    QStringList options;
    for (const CommandDoc& doc : kCommands) {
        if (topLevel(doc.name) != command) {
            continue;
        }
        auto matches = option.globalMatch(QString::fromUtf8(doc.synopsis));
        while (matches.hasNext()) {
            const QString found = matches.next().captured();
            if (!options.contains(found)) {
                options.append(found);
            }
        }
    }
    return options;
}

QStringList commandWords(const QString& command)
{
    QStringList words;
    for (const CommandDoc& doc : kCommands) {
        if (topLevel(doc.name) == command) {
            // The completion words of every entry of the command are split on spaces with repeats
            // dropped, so history gets show and push.
            for (const QString& word : QString::fromLatin1(doc.words).split(u' ', Qt::SkipEmptyParts)) {
                if (!words.contains(word)) {
                    words.append(word);
                }
            }
        }
    }
    return words;
}

QString manualCommands(const QString& language)
{
    // Any language other than "ru" gets the English summaries.
    const bool russian = language == QLatin1String("ru");
    QString roff;
    for (qsizetype i = 0; i < static_cast<qsizetype>(kCommands.size()); ++i) {
        const CommandDoc& doc = kCommands[static_cast<std::size_t>(i)];
        // An entry without a summary shares the next one's paragraph.
        const bool shared = i > 0 && *kCommands[static_cast<std::size_t>(i - 1)].summary == '\0';
        // The test reads the English summary whatever the language. .TP opens a tagged paragraph,
        // and .TQ adds a tag to the one before, so memory-load is listed under memory-save.
        roff += shared ? QStringLiteral(".TQ\n") : QStringLiteral(".TP\n");
        QString synopsis = QString::fromUtf8(doc.synopsis);
        // Line breaks of the synopsis become spaces, because the whole synopsis is one quoted .B
        // argument.
        synopsis.replace(u'\n', u' ');
        roff += QStringLiteral(".B \"") + roffText(QString::fromLatin1(doc.name)) + u'"';
        if (!synopsis.isEmpty()) {
            // Quotes become \(dq after roffText, so the backslash this brings is not turned into
            // \e.
            roff += QStringLiteral(" \"") + roffText(synopsis).replace(u'"', QStringLiteral("\\(dq")) + u'"';
        }
        roff += u'\n';
        const char* summary = russian ? doc.summaryRu : doc.summary;
        // An entry without a summary in the chosen language adds only its .B line.
        if (*summary != '\0') {
            for (const QString& line : lines(summary)) {
                roff += roffText(line) + u'\n';
            }
        }
    }
    return roff;
}

} // namespace velt
