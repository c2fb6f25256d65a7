// A device reading that is no number (NaN, an infinity) is a failed
// measurement: the step fails with a message naming its point, a
// calibration computes nothing from it and gives the device back as it
// was, a verification judges nothing from it.
#include "procedures/AdcCalibration.h"
#include "procedures/CoefficientPages.h"
#include "procedures/VerificationBench.h"

#include "shell/DeviceSession.h"

#include <gtest/gtest.h>

#include <limits>

namespace velt {
namespace {

using namespace test;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

QString pointMessage(const char* milliamps)
{
    return QStringLiteral("Измеренное значение, полученное из прибора в точке ") + QLatin1String(milliamps) +
           QStringLiteral(" мА, не является числом");
}

TEST(NoNumberReading, AdcCalibrationStopsAndLeavesTheDeviceAsItWas)
{
    struct Case {
        int model;
        int channel;
        double current;
        float reading;
        const char* point;
    };
    const Case cases[] = {
        {0, 2, 20.0, kNan, "20"}, // the value alone: the raw code is a whole number
        {2, 1, 20.0, kNan, "20"},
        {4, 1, 4.0, -kInf, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " at " << c.current << " mA");
        ProcedureFixture f;
        f.connectModel(c.model, c.channel);
        ASSERT_TRUE(f.bench.spoilReading(f.device, c.current, c.reading));
        const DeviceKind kind = f.session.identity().kind;
        const auto segment = coefficientSegment(CoefficientPage::Adc, kind);
        ASSERT_TRUE(segment);
        const QByteArray coefficients = f.deviceParameters().mid(segment->position, segment->length);
        const QByteArray parameters = f.parameterSegments();

        Procedure p(f.exchange);
        f.op.queueAnswer(true); // "Завершить градуировку?" Yes
        EXPECT_FALSE(runAdcCalibration(p, {c.channel, false, {}}));
        const QStringList texts = f.op.messageTexts();
        EXPECT_EQ(texts.count(pointMessage(c.point)), 1) << f.shown();
        EXPECT_FALSE(texts.contains(QStringLiteral("Прибор успешно прошёл градуировку!")));
        EXPECT_EQ(f.deviceParameters().mid(segment->position, segment->length), coefficients);
        EXPECT_EQ(f.parameterSegments(), parameters);
        EXPECT_FALSE(f.session.run.procedureRunning());
    }
}

// NaN at the middle point was passed over by the largest deviation: the
// run passed with the error of the other two points.
TEST(NoNumberReading, VerificationJudgesNothingFromIt)
{
    for (const double current : {4.0, 12.0, 20.0}) {
        SCOPED_TRACE(testing::Message() << current << " mA");
        ProcedureFixture f;
        connectIdentified(f, 2);
        ASSERT_TRUE(f.bench.wire(f.device, 1));
        ASSERT_TRUE(f.bench.tune(f.device));
        ASSERT_TRUE(f.bench.spoilReading(f.device, current, kNan));
        const QByteArray before = f.deviceParameters();
        Procedure procedure(f.exchange);
        VerificationResults results;
        VerificationRun run(f.session, f.settings, f.op, procedureRunHooks(procedure, {}), results);
        RunRequest request;
        request.channel = 1;
        request.modes = {true, false, false, false};
        request.classIndex = 4;
        request.classText = accuracyClassTexts().at(4);
        f.op.queueAnswer(true); // "Завершить поверку?" Yes
        const RunOutcome outcome = run.run(request);

        EXPECT_FALSE(outcome.evaluated);
        const QString point = QString::number(current);
        EXPECT_EQ(f.op.messageTexts().count(pointMessage(point.toLatin1().constData())), 1) << f.shown();
        const QString field = measuringField(1, QString());
        EXPECT_EQ(results.text(field), VerificationResults::kUnfilled);
        EXPECT_FALSE(results.passed(field).has_value());
        EXPECT_EQ(f.deviceParameters(), before);
    }
}

} // namespace
} // namespace velt
