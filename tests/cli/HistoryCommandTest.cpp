// The history from the command line, end to end over a pty: a verification
// and a calibration end with run=ID and appear in `history` with their
// points; the certificate's text (pdftotext) holds the serial number, the
// errors the ".rep" report lists and the conclusion; a calibration killed
// mid-run shows as interrupted; bad options are usage errors.
#include "support/WiredBenchSuite.h"

#include "shell/TextCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::WiredBenchSuite;

namespace {

// Checks the history features from the command line over the wired bench that WiredBenchSuite
// provides, whose simulator link serves both the device and the calibrator. Each test writes a
// fresh settings file in its own temporary folder, so each starts with an empty history database;
// cli() prepends --settings to every command. runId takes the id from the last output line, listed
// returns the history as a JSON array, and pdfText and pdfFontsEmbedded read the certificate
// through the pdftotext and pdffonts tools. The tests check a verification through history, show
// and certificate, a calibration that keeps its coefficients, a run killed mid-way, and the usage
// and lookup errors.
class CliHistoryTest : public WiredBenchSuite {
protected:
    void SetUp() override
    {
        // Nothing in these tests can work without the bench, so the test stops here when the
        // simulator did not start.
        ASSERT_TRUE(simulator->ready());
        writeSettings(200);
    }

    // Truncate replaces the whole file, so a later call with another settling time leaves no stale
    // values behind.
    void writeSettings(int settlingMs)
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One settling time is used for the ADC, DAC and DAC-mode waits; the database is kept in
        // the test's folder and the operator name is what the history list must report.
        file.write(QStringLiteral("[Connection]\r\nDeviceTypeVELT2Chanel=49\r\n"
                                  "[Delays]\r\nSettingTimeADC=%1\r\nSettingTimeDAC=%1\r\nSettingTimeDACMode=%1\r\n"
                                  "TimeBetweenMeasurements=30\r\n[History]\r\nDatabase=%2\r\nOperator=Sidorov\r\n")
                       .arg(settlingMs)
                       .arg(dir.filePath(QStringLiteral("history.sqlite")))
                       .toUtf8());
    }

    QStringList deviceOptions() const
    {
        const QString port = simulator->link();
        // The device and the calibrator share the one simulator link, the calibrator at address 7,
        // with channel 2 under test.
        return {QStringLiteral("--port"), port, QStringLiteral("--calibrator-port"), port,
                QStringLiteral("--calibrator-address"), QStringLiteral("7"), QStringLiteral("--channel"),
                QStringLiteral("2")};
    }

    CliRun cli(const QStringList& words) { return runCli(QStringList{QStringLiteral("--settings"), settings} + words); }

    // The id of the run=ID line that ends a command's output.
    static QString runId(const CliRun& run)
    {
        // An output with no lines gives value(-1), an empty string, so the match fails and the id
        // comes back empty.
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The pattern captures a 36-character UUID, but only on the last non-empty line of output.
        const auto match = QRegularExpression(QStringLiteral("^run=([0-9a-f-]{36})$")).match(lines.value(lines.size() - 1));
        return match.hasMatch() ? match.captured(1) : QString();
    }

    QJsonArray listed(const QStringList& filter)
    {
        // The filter words follow the JSON format option, e.g. {"--procedure", "verify",
        // "--outcome", "failed"}.
        const CliRun list = cli(QStringList{QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")} +
                                filter);
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        // Output that is not a JSON array parses to an empty array, which the callers' size checks
        // then catch.
        return QJsonDocument::fromJson(list.out.toUtf8()).array();
    }

    // Declared before settings because settings is built from dir.filePath during member
    // initialisation.
    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
};

// The text of a PDF as pdftotext extracts it; empty when it cannot.
QString pdfText(const QString& path)
{
    QProcess process;
    // -layout keeps the table columns together on their lines, and "-" sends the text to stdout.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A missing tool, a timeout or a failed run all give an empty string, which the test asserts
    // against.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The fonts of a PDF as pdffonts lists them: one row each, whether embedded.
QList<bool> pdfFontsEmbedded(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdffonts"), {path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    QList<bool> embedded;
    // A font row ends in three yes/no columns and then two numbers; the first of the three is the
    // embedded flag, and the header lines lack them, so they never match.
    const QRegularExpression row(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto match = row.match(line);
        if (match.hasMatch()) {
            embedded.append(match.captured(1) == QLatin1String("yes"));
        }
    }
    return embedded;
}

} // namespace

TEST_F(CliHistoryTest, VerificationIsListedShownAndCertified)
{
    const QString report = dir.filePath(QStringLiteral("r.rep"));
    const CliRun verify = cli(QStringList{QStringLiteral("verify")} + deviceOptions() +
                              QStringList{QStringLiteral("--modes"), QStringLiteral("adc,420"), QStringLiteral("--class"),
                                          QStringLiteral("0.1"), QStringLiteral("--coef07"), QStringLiteral("--report"),
                                          report, QStringLiteral("--yes")});
    // Exit 3 is a completed verification the device failed, not an error of the command.
    ASSERT_EQ(verify.exitCode, 3) << verify.err.toStdString(); // the wired device comes miscalibrated
    const QString id = runId(verify);
    ASSERT_FALSE(id.isEmpty()) << verify.out.toStdString();

    const QJsonArray runs = listed({QStringLiteral("--procedure"), QStringLiteral("verify"), QStringLiteral("--outcome"),
                                    QStringLiteral("failed")});
    // The database is fresh for this test, so exactly one failed verification exists.
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject run = runs.at(0).toObject();
    EXPECT_EQ(run.value(QStringLiteral("id")).toString(), id);
    EXPECT_EQ(run.value(QStringLiteral("operator")).toString(), QStringLiteral("Sidorov"));
    const QString serial = run.value(QStringLiteral("serial")).toString();
    ASSERT_FALSE(serial.isEmpty());
    // No ADC calibration ran in this test, so that filter must list nothing.
    EXPECT_TRUE(listed({QStringLiteral("--procedure"), QStringLiteral("adc")}).isEmpty());
    EXPECT_TRUE(listed({QStringLiteral("--serial"), QStringLiteral("no-such")}).isEmpty());

    // The first 8 characters of the id are enough for history show to find the run.
    const CliRun show = cli({QStringLiteral("history"), QStringLiteral("show"), id.left(8)});
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    EXPECT_TRUE(show.out.contains(QStringLiteral("Итог: Не пройдено")));
    // Channel 2 has three points in each verified mode, so each mode's row prefix appears three
    // times.
    EXPECT_EQ(show.out.count(QStringLiteral("Измерение 4-20 мА\t2\t")), 3) << show.out.toStdString();
    EXPECT_EQ(show.out.count(QStringLiteral("Преобразование 4-20 мА -> 4-20 мА\t2\t")), 3);

    // The errors the command printed are those of the report and of the certificate.
    const QString pdf = dir.filePath(QStringLiteral("cert.pdf"));
    const CliRun certificate = cli({QStringLiteral("certificate"), id, QStringLiteral("--output"), pdf});
    ASSERT_EQ(certificate.exitCode, 0) << certificate.err.toStdString();
    QFile reportFile(report);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    // The ".rep" report is read as CP1251, so its numbers compare with the UTF-8 output.
    const QString reportText = velt::fromCp1251(reportFile.readAll());
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    const QList<bool> fonts = pdfFontsEmbedded(pdf);
    ASSERT_FALSE(fonts.isEmpty());
    // Every font in the certificate must be embedded; a single unembedded one fails the test.
    EXPECT_FALSE(fonts.contains(false));
    EXPECT_TRUE(text.contains(QStringLiteral("Протокол поверки")));
    EXPECT_TRUE(text.contains(serial));
    EXPECT_TRUE(text.contains(QStringLiteral("Sidorov")));
    EXPECT_TRUE(text.contains(QStringLiteral("не прошёл поверку"))) << text.toStdString();
    for (const QString& field : {QStringLiteral("edRelError2ACP"), QStringLiteral("edRelError2CAP420")}) {
        // MultilineOption lets ^ and $ match at each line, so the name=value line is found
        // anywhere in the output.
        const auto match = QRegularExpression(QLatin1Char('^') + field + QStringLiteral("=(.+)$"),
                                              QRegularExpression::MultilineOption)
                               .match(verify.out);
        ASSERT_TRUE(match.hasMatch()) << field.toStdString();
        // The same error value must appear in the command output, the report and the certificate
        // text.
        EXPECT_TRUE(reportText.contains(match.captured(1))) << match.captured(1).toStdString();
        EXPECT_TRUE(text.contains(match.captured(1))) << match.captured(1).toStdString();
    }
}

TEST_F(CliHistoryTest, CalibrationKeepsItsCoefficientsAndAKilledRunIsInterrupted)
{
    const CliRun adc = cli(QStringList{QStringLiteral("calibrate"), QStringLiteral("adc")} + deviceOptions() +
                           QStringList{QStringLiteral("--yes")});
    ASSERT_EQ(adc.exitCode, 0) << adc.err.toStdString();
    const QString id = runId(adc);
    ASSERT_FALSE(id.isEmpty());
    const CliRun show = cli({QStringLiteral("history"), QStringLiteral("show"), id});
    EXPECT_TRUE(show.out.contains(QStringLiteral("Итог: Успешно"))) << show.out.toStdString();
    EXPECT_TRUE(show.out.contains(QStringLiteral("ScaleCorr[2]: ")));
    // The ADC calibration of channel 2 records two points.
    EXPECT_EQ(show.out.count(QStringLiteral("АЦП\t2\t")), 2);

    // A long settling wait: the run is killed while it waits.
    writeSettings(60000);
    QProcess calibrate;
    // Started directly with QProcess rather than through runCli, so the test can kill it while it
    // runs.
    calibrate.start(QStringLiteral(VELT_CLI_PATH), QStringList{QStringLiteral("--settings"), settings,
                                                               QStringLiteral("calibrate"), QStringLiteral("adc")} +
                                                       deviceOptions());
    ASSERT_TRUE(calibrate.waitForStarted());
    QString killedId;
    // Polls up to 600 times at 100 ms, about a minute: a run still in progress is already listed
    // with the interrupted outcome, so its id shows up before the kill.
    for (int i = 0; i < 600 && killedId.isEmpty(); ++i) {
        QThread::msleep(100);
        for (const QJsonValue& value : listed({QStringLiteral("--outcome"), QStringLiteral("interrupted")})) {
            killedId = value.toObject().value(QStringLiteral("id")).toString();
        }
    }
    ASSERT_FALSE(killedId.isEmpty());
    // kill() ends the process without letting it finish its record, so the record must stay as
    // interrupted.
    calibrate.kill();
    calibrate.waitForFinished();
    const CliRun killed = cli({QStringLiteral("history"), QStringLiteral("show"), killedId});
    EXPECT_TRUE(killed.out.contains(QStringLiteral("Итог: Прервано"))) << killed.out.toStdString();
    // The end time stays empty, since the killed run never finished.
    EXPECT_TRUE(killed.out.contains(QStringLiteral("Окончание: \n")));
}

TEST_F(CliHistoryTest, BadWordsAreUsageErrorsAndUnknownRunsFail)
{
    // Each is refused before anything runs: an unknown format, a month of 13, an unknown
    // procedure, an unknown outcome, an unknown kind, show with no id, an unknown action, and a
    // certificate id that is not accepted.
    const QList<QStringList> usage = {
        {QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("xml")},
        {QStringLiteral("history"), QStringLiteral("--since"), QStringLiteral("2026-13-01")},
        {QStringLiteral("history"), QStringLiteral("--procedure"), QStringLiteral("repair")},
        {QStringLiteral("history"), QStringLiteral("--outcome"), QStringLiteral("maybe")},
        {QStringLiteral("history"), QStringLiteral("--kind"), QStringLiteral("7")},
        {QStringLiteral("history"), QStringLiteral("show")},
        {QStringLiteral("history"), QStringLiteral("drop")},
        {QStringLiteral("certificate"), QStringLiteral("abc")},
    };
    for (const QStringList& words : usage) {
        EXPECT_EQ(cli(words).exitCode, 64) << words.join(' ').toStdString();
    }
    const CliRun unknown = cli({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("ffffffff")});
    // A well-formed id prefix with no matching run is a failure, exit 1, not a usage error.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("[Журнал] нет записи ffffffff"))) << unknown.err.toStdString();
    // A push without a server configured says so.
    const CliRun push = cli({QStringLiteral("history"), QStringLiteral("push")});
    // push with no server in the settings fails with exit 1 and says no server is set.
    EXPECT_EQ(push.exitCode, 1);
    EXPECT_TRUE(push.err.contains(QStringLiteral("не задан сервер журнала")));
}
