#pragma once

#include "procedures/ProcedureFixture.h"
#include "procedures/ProcedureRunHooks.h"
#include "procedures/VerificationMath.h"
#include "procedures/VerificationRun.h"

#include <QLocale>

namespace velt::test {

// Connects to a device of the model as the "Связь" page does: the kind and
// family identified (the fixture's own connect leaves them out).
inline void connectIdentified(ProcedureFixture& f, int model)
{
    f.connectModel(model);
    const ConnectOutcome outcome = connectDevice(f.exchange, {1, 0, kDefaultSpeedIndex, true, false}, {});
    ASSERT_TRUE(outcome.completed);
    ASSERT_EQ(f.session.identity().kind, f.device->kind());
    f.op.clear();
}

// A run's error figure back from the text its field shows ("0,6250%").
inline double shownError(const VerificationResults& results, const QString& field)
{
    QString text = results.text(field);
    text.chop(1);
    return QLocale().toDouble(text);
}

// The result fields a run of every mode fills: the input's measuring error,
// then the output's conversion errors (none on the indicator).
inline QStringList verifiedFields(DeviceKind kind, int input, int output)
{
    QStringList fields{measuringField(input, QString())};
    if (kind != DeviceKind::Indicator) {
        for (const OutputMode mode : kOutputModes) {
            fields.append(conversionField(mode, output, QString()));
        }
    }
    return fields;
}

// Verifies the channel in every mode the device has, at class 0.1 with the
// 0.7 coefficient, through the real step runner. Answers to the finish
// question are the caller's to queue.
// The request the bench tests verify with: one channel in the modes given,
// the second accuracy class with its 0.7 coefficient.
inline RunRequest benchRequest(int channel, const VerificationModes& modes)
{
    RunRequest request;
    request.channel = channel;
    request.modes = modes;
    request.classIndex = 1;
    request.classText = accuracyClassTexts().at(1);
    request.coef07 = true;
    return request;
}

inline RunOutcome verifyEveryMode(ProcedureFixture& f, VerificationResults& results, int channel)
{
    Procedure procedure(f.exchange);
    VerificationRun run(f.session, f.settings, f.op, procedureRunHooks(procedure, {}), results);
    const auto modes = run.precheck({true, true, true, true}, {});
    EXPECT_TRUE(modes);
    return run.run(benchRequest(channel, modes.value_or(VerificationModes{})));
}

} // namespace velt::test
