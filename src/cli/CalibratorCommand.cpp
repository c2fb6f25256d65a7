/*
 * Runs the calibrator on its own, with no device. identify connects and prints the model code and
 * name, measure prints the calibrator's reading to four decimals, and generate keys in an output
 * current and prints the key codes sent. The port, speed and address are set on a fresh
 * DeviceSession before the Exchange and CalibratorLink are made on it. Each failure of the link
 * exits 2 for silence and 1 otherwise.
 */
#include "calibrator/CalibratorLink.h"
#include "cli/CliCommands.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <QRegularExpression>

#include <cstdio>

namespace velt {

namespace {

// Exit status of a failed calibrator command: 2 when the calibrator did not
// answer, 1 for every other reported failure.
int failureStatus(const CalibratorLink& link)
{
    return link.lastResult() == ExchangeResult::NoAnswer ? 2 : 1;
}

} // namespace

int runCalibrator(CliContext& context, const QStringList& words)
{
    const auto options = parseCommandOptions(
        words, {QStringLiteral("--port"), QStringLiteral("--speed"), QStringLiteral("--address")}, {}, 2);
    if (!options || !options->value(QStringLiteral("--port")) || options->positional.isEmpty()) {
        return printUsage();
    }
    const QString action = options->positional.first();
    const bool generate = action == QStringLiteral("generate");
    // generate takes the current as a second positional word, while identify and measure take
    // none. Example: "generate 4" passes, and "measure 4" gives the usage.
    if ((action != QStringLiteral("identify") && action != QStringLiteral("measure") && !generate) ||
        options->positional.size() != (generate ? 2 : 1)) {
        return printUsage();
    }
    // A current in mA with at most three decimals, "." or "," as separator.
    static const QRegularExpression kCurrent(QStringLiteral("^\\d{1,2}([.,]\\d{1,3})?$"));
    // The current is checked before any port is opened: "4.000" and "20,5" pass, while "100", "4."
    // and "4.0001" are refused.
    if (generate && !kCurrent.match(options->positional.at(1)).hasMatch()) {
        std::fprintf(stderr, "bad current \"%s\": mA as digits, for example 4.000\n",
                     options->positional.at(1).toUtf8().constData());
        return printUsage();
    }
    // The speed defaults to the settings' calibrator speed and must be in the calibrator speed
    // list.
    const auto speedIndex =
        speedIndexOf(options->value(QStringLiteral("--speed")), context.settings.speedKalm, calibratorSpeedList());
    if (!speedIndex) {
        return printUsage();
    }
    int address = context.settings.addressKalm;
    if (const auto typedText = options->value(QStringLiteral("--address"))) {
        bool ok = false;
        // The address is read as a long long, so a very long number fails the range check rather
        // than wrapping in an int. An out-of-range address is a message and exit 1, not the usage.
        const qlonglong typed = typedText->toLongLong(&ok);
        if (!ok || typed < 0 || typed > 254) {
            context.op.showMessage(QStringLiteral("Сетевой адрес КАЛМ должен лежать в пределах 0-254!"),
                                   QStringLiteral("Ошибка"), MessageIcon::Error);
            return 1;
        }
        address = static_cast<int>(typed);
    }

    DeviceSession session;
    session.calibratorPort = *options->value(QStringLiteral("--port"));
    session.calibratorSpeedIndex = *speedIndex;
    session.calibratorAddress = address;
    Exchange exchange(session, context.settings, context.op, context.lineMaker());
    CalibratorLink link(exchange);

    if (action == QStringLiteral("identify")) {
        if (!link.connectCalibrator()) {
            return failureStatus(link);
        }
        // The model code is read from the session once the connect has succeeded.
        const int model = session.calibratorModel;
        std::printf("model=%d\nname=%s\n", model, calibratorModelName(model, context.settings).toUtf8().constData());
        return 0;
    }
    if (action == QStringLiteral("measure")) {
        const auto value = link.readMeasuredValue();
        if (!value) {
            return failureStatus(link);
        }
        // Printed with four decimals, for example 4.0000.
        std::printf("%.4f\n", *value);
        return 0;
    }
    // A command of its own is one procedure: the mode setup goes out first.
    session.calibratorSetupPending = true;
    // The link reads a point in whatever locale runs the tool.
    QString current = options->positional.at(1);
    // Example: "20,5" is passed to the link as "20.5".
    current.replace(QLatin1Char(','), QLatin1Char('.'));
    if (link.setOutput(CalibratorMode::Current, current) != 0) {
        return failureStatus(link);
    }
    QStringList keys;
    // keysSent holds the codes of the last set-output in order; they are printed separated by
    // spaces after "keys=".
    for (const int key : link.keysSent()) {
        keys.append(QString::number(key));
    }
    std::printf("keys=%s\n", keys.join(QLatin1Char(' ')).toUtf8().constData());
    return 0;
}

} // namespace velt
