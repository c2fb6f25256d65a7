/*
 * Drives the calibrator link against the fixture's simulated calibrator and checks what reaches
 * the line through keyLog, what the operator is shown and the session flags left behind. Covered
 * are the digit encoding of an output, the request order that sets one, model checks, reply
 * interpretation, failure reporting, re-keying after a lost key reply, point generation with
 * settling, sample averaging, and Cancel or stop handling. Each TEST_F builds a fresh fixture.
 * Cases inside one test share it, so they reset the operator, errorFlag, bus faults or the request
 * log themselves. Each injected fault is spent on one reply, so a fault that must cover both tries
 * is injected twice.
 */
#include "calibrator/CalibratorFixture.h"
#include "link/Frame.h"
#include "sim/SimFault.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <numeric>

using namespace velt;
using velt::test::showedOnly;

namespace {

// Expected whenever a reply field cannot be taken as a finite single-precision reading, and also
// for any "$" field where a number is expected.
const QString kNotANumber = QStringLiteral("Измеренное значение, полученное из КАЛМ, не является числом");
// Shown with an error icon and the type-check caption when the model code the calibrator answers
// is refused.
const QString kForeign =
    QStringLiteral("Данный прибор не относится к типам КАЛМ7000, КАЛМ390. Изменить тип можно в ini-файле.");

// Joins gtest's Test with the fixture, so each TEST_F starts from the fixture's settings, session
// and link.
class CalibratorLinkTest : public ::testing::Test, public velt::test::CalibratorFixture {};

// A reply frame as the exchange hands it on (from "!").
QByteArray reply(const QByteArray& field)
{
    // Wraps the field as a reply from address 1 and passes it through buildFrame, so
    // interpretReplyValue gets the same shape the exchange delivers.
    return buildFrame("!1;" + field + ';');
}

} // namespace

// An output is keyed as a count of thousandths. digitKeyCount gives the number of positions, and
// digitKeyCode gives each position's key, or -1 where the digit repeats the one before and is
// entered by a follow-up request alone.
TEST(DigitEncoding, KeysFollowTheThousandthsWithRepeatsLeftToTheFollowUp)
{
    struct Case {
        double value;
        int pushes;
        QList<int> keys; // per position, -1 for no key
    };
    // For example, 20.0 is 20000 thousandths, five positions: the 2 and the first 0 get keys, and
    // the three zeros after them repeat it, so they are -1. 0.005 is 5 thousandths, a single
    // position.
    const Case cases[] = {
        {4.0, 4, {53, 51, -1, -1}},        {20.0, 5, {68, 51, -1, -1, -1}}, {12.0, 5, {52, 68, 51, -1, -1}},
        {12.5, 5, {52, 68, 69, 51, -1}},   {0.25, 3, {68, 69, 51}},         {0.005, 1, {69}},
        {1.0625, 4, {52, 51, 85, 68}},     // 1062.5 thousandths: the half rounds down
        {4.0005, 4, {53, 51, -1, -1}},     // typed half: 4000, not 4001
        {4.0006, 4, {53, 51, -1, 52}},     // more than a half rounds up: 4001
        {9.9996, 5, {52, 51, -1, -1, -1}}, // rounds up to 10000: all five digits are keyed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(digitKeyCount(c.value), c.pushes);
        QList<int> keys;
        // Only positions below the count are asked for; the table lists no key past it.
        for (int p = 0; p < c.pushes; ++p) {
            keys.append(digitKeyCode(p, c.value));
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(CalibratorLinkTest, SettingAnOutputKeysItsDigitsAndTheCalibratorGeneratesIt)
{
    struct Case {
        const char* text;
        double current;
        QStringList log;
    };
    // Each key request is followed by one F, and each -1 position adds one more F. So 4.000 traces
    // as K53 F, K51 F, then F F for the two repeated zeros, and the entry ends with K64 F. No S
    // appears because the first output below cleared the pending setup.
    const Case cases[] = {
        {"4.000", 4.0, {"I", "K53", "F", "K51", "F", "F", "F", "K64", "F"}},
        {"20.000", 20.0, {"I", "K68", "F", "K51", "F", "F", "F", "F", "K64", "F"}},
        {"12.000", 12.0, {"I", "K52", "F", "K68", "F", "K51", "F", "F", "F", "K64", "F"}},
        {"12,5", 12.5, {"I", "K52", "F", "K68", "F", "K69", "F", "K51", "F", "F", "K64", "F"}},
    };
    // The mode setup goes out with the first output of a procedure only.
    session.calibratorSetupPending = true;
    // With the setup pending, the first output sends two S requests and K64 F twice before its own
    // digits; only those first seven entries are compared.
    ASSERT_EQ(link.setOutput(CalibratorMode::Current, QStringLiteral("1.000")), 0);
    EXPECT_EQ(keyLog().mid(0, 7), (QStringList{"I", "S", "S", "K64", "F", "K64", "F"}));
    // Clearing the flag on success is what keeps the later outputs free of S requests.
    EXPECT_FALSE(session.calibratorSetupPending);
    EXPECT_DOUBLE_EQ(calibrator->outputCurrent(), 1.0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clearing the request log lets keyLog show only this case's requests.
        bus->clearRequests();
        // Texts with a point and with the comma of the fixture's Russian default locale are both
        // accepted.
        ASSERT_EQ(link.setOutput(CalibratorMode::Current, QString::fromLatin1(c.text)), 0);
        EXPECT_EQ(keyLog(), c.log);
        EXPECT_DOUBLE_EQ(calibrator->outputCurrent(), c.current);
    }
    EXPECT_TRUE(op.messages().isEmpty());
}

TEST_F(CalibratorLinkTest, ModelCodesComeFromTheSettings)
{
    struct Case {
        int kalm7000Setting;
        int answered;
        bool accepted;
    };
    // An answer equal to the KALM7000 setting is accepted, and 50 is accepted with the setting at
    // 15. 15 is refused once the setting moves to 16, which shows the code is read from the
    // settings.
    const Case cases[] = {
        {15, 15, true}, {15, 50, true}, {15, 16, false}, {16, 16, true}, {16, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kalm7000Setting << " " << c.answered);
        // Cases share the fixture, so the messages and the error flag are reset before each
        // connect.
        op.clear();
        session.errorFlag = false;
        settings.deviceTypeKalm7000 = c.kalm7000Setting;
        calibrator->setModelCode(c.answered);
        EXPECT_EQ(link.connectCalibrator(), c.accepted);
        EXPECT_EQ(session.calibratorConnected.load(), c.accepted);
        EXPECT_EQ(session.errorFlag.load(), !c.accepted);
        // The answered code is stored in the session even when it is refused.
        EXPECT_EQ(session.calibratorModel.load(), c.answered);
        if (c.accepted) {
            EXPECT_TRUE(op.messages().isEmpty());
        } else {
            EXPECT_TRUE(showedOnly(op, kForeign, QStringLiteral("Проверка типа прибора"), MessageIcon::Error));
        }
    }
}

TEST_F(CalibratorLinkTest, ConnectOutsideAProcedureSaysSoOrMarksTheButton)
{
    // Outside a procedure a successful connect reports itself with an information message.
    link.setServesProcedure(false);
    EXPECT_TRUE(link.connectCalibrator());
    EXPECT_TRUE(showedOnly(op, QStringLiteral("Связь установлена."), QStringLiteral("Установка связи"),
                           MessageIcon::Information));

    op.clear();
    // With messages off the result goes to the "btnConnectKALM" control instead, with exactly the
    // text expected below.
    link.setEnableMessages(false);
    EXPECT_TRUE(link.connectCalibrator());
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(op.lastText(QStringLiteral("btnConnectKALM")), QStringLiteral("OK, установлена!@13"));
}

TEST_F(CalibratorLinkTest, ReplyValuesAndErrorNumbers)
{
    struct Case {
        const char* field;
        bool expectNumber;
        int model;
        std::optional<double> value;
        QString message; // empty: none
        bool errorFlag;
    };
    // Error-number messages start with this prefix; the cases append the number and any text for
    // it.
    const QString e = QStringLiteral("КАЛМ сообщает об ошибке №");
    // When a number is expected every "$" field is not a number. When none is expected, "$0" reads
    // as 0.0 for models 15 and 50 only, and other numbers are reported with a text that depends on
    // the model and number.
    const Case cases[] = {
        {"12.5", true, 15, 12.5, {}, false}, // a point under a comma locale
        {"4.0012", true, 50, 4.0012, {}, false},
        {"1x.5", true, 15, std::nullopt, kNotANumber, true},
        // Readings that are no finite number, or none single precision holds.
        {"nan", true, 15, std::nullopt, kNotANumber, true},
        {"-inf", true, 50, std::nullopt, kNotANumber, true},
        {"1e39", true, 15, std::nullopt, kNotANumber, true},
        {"$0", true, 15, std::nullopt, kNotANumber, true},
        {"$0", false, 15, 0.0, {}, false},
        {"$0", false, 50, 0.0, {}, false},
        {"$0", false, 77, std::nullopt, e + "0", true}, // unknown model: every "$" is an error
        {"$3", false, 15, std::nullopt, e + "3. Неверная  контрольная  сумма  при  чтении  чисел  из  ППЗУ.", true},
        {"$3", false, 50, std::nullopt, e + "3", true}, // no suffix for that model
        {"$12", false, 50, std::nullopt, e + "12. Обрыв датчика.", true},
        {"$5", true, 50, std::nullopt, kNotANumber, true},
        {"7", false, 15, 0.0, {}, false}, // a plain answer to a key request
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.expectNumber << " " << c.model);
        op.clear();
        session.errorFlag = false;
        // The model is set straight on the session because the error texts depend on it, as the
        // "$3" cases show.
        session.calibratorModel = c.model;
        const auto value = link.interpretReplyValue(reply(c.field), c.expectNumber);
        EXPECT_EQ(value.has_value(), c.value.has_value());
        if (value && c.value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(op.messages().isEmpty());
        } else {
            EXPECT_TRUE(showedOnly(op, c.message, QStringLiteral("Ошибка"), MessageIcon::Error));
        }
        EXPECT_EQ(session.errorFlag.load(), c.errorFlag);
    }
}

TEST_F(CalibratorLinkTest, ReadingFailuresAreShownOnceAndSetTheErrorFlag)
{
    struct Case {
        const char* name;
        std::optional<sim::Fault> identifyFault;
        std::optional<sim::Fault> readFault;
        QString text;
        QString caption;
    };
    const Case cases[] = {
        {"error number", std::nullopt, sim::Fault::errorField(1), kNotANumber, QStringLiteral("Ошибка")},
        {"silent calibrator", sim::Fault{sim::FaultKind::Silence}, std::nullopt, QStringLiteral("КАЛМ не ответил."),
         QStringLiteral("Проверка связи")},
        {"silent on the reading", std::nullopt, sim::Fault{sim::FaultKind::Silence}, QStringLiteral("КАЛМ не ответил."),
         QStringLiteral("Проверка связи")},
        {"checksum", std::nullopt, sim::Fault{sim::FaultKind::WrongChecksum},
         QStringLiteral("Контрольная сумма не верна"), QStringLiteral("Проверка контрольной суммы команды")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.clear();
        // Faults left over from the previous case would otherwise fall on this case's replies.
        bus->clearFaults();
        session.errorFlag = false;
        // Silence and a wrong checksum hold for both tries.
        if (c.identifyFault) {
            bus->injectFault(*c.identifyFault);
            bus->injectFault(*c.identifyFault);
        } else {
            bus->injectFault(sim::Fault{sim::FaultKind::GarbageBeforeBang}); // the identify still goes through
            // The next two faults fall on the two tries of the reading request.
            bus->injectFault(*c.readFault);
            bus->injectFault(*c.readFault);
        }
        // A failed reading yields no value, one error message of the kind the fault implies, and
        // the error flag.
        EXPECT_FALSE(link.readMeasuredValue().has_value());
        EXPECT_TRUE(showedOnly(op, c.text, c.caption, MessageIcon::Error));
        EXPECT_TRUE(session.errorFlag);
        // After any of these failures the exchange no longer holds the port.
        EXPECT_FALSE(exchange.holdsPort(true));
    }
}

TEST_F(CalibratorLinkTest, AKalm390IsOnlyIdentifiedWhenAnOutputIsSet)
{
    // With the KALM390 code answered, setOutput returns 0 after the identify alone, with no setup,
    // no keys and no error.
    calibrator->setModelCode(sim::kCalibratorModel390);
    session.calibratorSetupPending = true;
    EXPECT_EQ(link.setOutput(CalibratorMode::Current, QStringLiteral("20.000")), 0);
    EXPECT_EQ(keyLog(), QStringList{"I"});
    EXPECT_FALSE(session.errorFlag);
    EXPECT_TRUE(op.messages().isEmpty());
}

TEST_F(CalibratorLinkTest, AFailedOutputKeepsTheSetupForTheRepeatedStep)
{
    session.calibratorSetupPending = true;
    // The first key request goes unanswered on both tries.
    bus->injectFault(sim::Fault{sim::FaultKind::GarbageBeforeBang}); // identify
    bus->injectFault(sim::Fault{sim::FaultKind::GarbageBeforeBang}); // setup 1
    bus->injectFault(sim::Fault{sim::FaultKind::GarbageBeforeBang}); // setup 2
    bus->injectFault(sim::Fault{sim::FaultKind::Silence});
    bus->injectFault(sim::Fault{sim::FaultKind::Silence});
    link.generatePointCurrent(3, {}, {}, true);
    EXPECT_TRUE(session.errorFlag);
    // The setup stays pending after the failure, so the repeated step sends it again.
    EXPECT_TRUE(session.calibratorSetupPending);
    EXPECT_TRUE(
        showedOnly(op, QStringLiteral("КАЛМ не ответил."), QStringLiteral("Проверка связи"), MessageIcon::Error));

    // The step runner repeats the step with the flag cleared.
    session.errorFlag = false;
    bus->clearRequests();
    link.generatePointCurrent(3, {}, {}, true);
    EXPECT_FALSE(session.errorFlag);
    // Both S requests in the repeated step show the setup went out again; point 3 then generates
    // 12 mA.
    EXPECT_EQ(keyLog().count(QStringLiteral("S")), 2);
    EXPECT_DOUBLE_EQ(calibrator->outputCurrent(), 12.0);
}

// A key pressed twice enters its digit twice, and a follow-up sent twice
// enters the last digit once more: a key request whose reply is lost or
// garbled is not sent again alone. The whole entry is keyed in afresh from
// the mode setup, silently, and the calibrator generates what was asked.
TEST_F(CalibratorLinkTest, AKeyRequestWithoutItsReplyKeysTheWholeEntryAgainFromTheSetup)
{
    const QStringList setup{"S", "S", "K64", "F", "K64", "F"};
    const QStringList entry{"K53", "F", "K51", "F", "F", "F", "K64", "F"}; // 4.000
    for (const sim::FaultKind fault : {sim::FaultKind::Silence, sim::FaultKind::Garbled}) {
        // A reply counts from 1 at the identify, so reply n answers the (n-1)th request of the
        // entry and the loop faults each entry request in turn.
        for (int reply = 2; reply <= 1 + entry.size(); ++reply) {
            SCOPED_TRACE(testing::Message() << int(fault) << " reply " << reply);
            // Setting 20.000 first means the 4.000 entry must really change the output, and the
            // log is cleared after it so only the 4.000 attempt is traced.
            ASSERT_EQ(link.setOutput(CalibratorMode::Current, QStringLiteral("20.000")), 0);
            bus->clearRequests();
            bus->injectFaultAtReply(reply, {fault});
            ASSERT_EQ(link.setOutput(CalibratorMode::Current, QStringLiteral("4.000")), 0);
            EXPECT_DOUBLE_EQ(calibrator->outputCurrent(), 4.0);
            // For reply 3: I, then K53 and the F whose reply was lost, then the full setup, then
            // the whole entry again.
            EXPECT_EQ(keyLog(), QStringList{"I"} + entry.mid(0, reply - 1) + setup + entry);
            // keysSent holds the key codes of the pass that succeeded only, the two setup keys and
            // the three entry keys, with no entry for F requests.
            EXPECT_EQ(link.keysSent(), (QList<int>{64, 64, 53, 51, 64}));
            EXPECT_FALSE(session.errorFlag);
            EXPECT_TRUE(op.messages().isEmpty()) << op.messageTexts().join('|').toStdString();
        }
    }
}

TEST_F(CalibratorLinkTest, GeneratingAPointSaysWhatAndStartsTheSettling)
{
    // A long settling time keeps the settling still running when it is checked after the call.
    settings.settingTimeAdc = 60000;
    session.calibratorSetupPending = true;
    // Point 1 generates 20 mA, and the text goes both to the named memo and to the report memo.
    link.generatePointCurrent(1, QStringLiteral("Memo1ACP"), QStringLiteral("MemoOtchetACP"), true);
    EXPECT_FALSE(session.errorFlag);
    EXPECT_DOUBLE_EQ(calibrator->outputCurrent(), 20.0);
    EXPECT_EQ(op.lastText(QStringLiteral("Memo1ACP")), QStringLiteral("Формирование в КАЛМ выходного тока 20 мА."));
    const QStringList log = op.lines(QStringLiteral("MemoOtchetACP"));
    ASSERT_EQ(log.size(), 1);
    // The report line carries a bracketed prefix before the text, so only its ending is compared.
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("]  Формирование в КАЛМ выходного тока 20 мА.")))
        << log[0].toStdString();
    // generatePointCurrent starts the settling and returns without waiting for it.
    EXPECT_TRUE(session.settling());

    // An acceptance run does not wait for the output to settle.
    session.stopSettling();
    link.generatePointCurrent(0, {}, {}, false);
    EXPECT_DOUBLE_EQ(calibrator->outputCurrent(), 4.0);
    EXPECT_FALSE(session.settling());
}

TEST_F(CalibratorLinkTest, AfterAFailureGeneratingOnlyGoesOnWhenTheUserDeclinesToFinish)
{
    // With the error flag set and no Cancel pending, the step sends nothing and asks nothing.
    session.errorFlag = true;
    link.generatePointCurrent(0, {}, {}, true);
    EXPECT_TRUE(bus->requests().isEmpty());
    EXPECT_TRUE(op.messages().isEmpty());

    session.run.requestCancel();
    session.calibratorSetupPending = true;
    // The queued false declines the finish question, so the pending Cancel and the error flag are
    // cleared and point 0 (4 mA) is generated.
    op.queueAnswer(false);
    link.generatePointCurrent(0, {}, {}, true);
    EXPECT_TRUE(
        showedOnly(op, QStringLiteral("Завершить градуировку?"), QStringLiteral("Внимание!"), MessageIcon::Warning));
    EXPECT_FALSE(session.run.cancelRequested());
    EXPECT_FALSE(session.errorFlag);
    EXPECT_DOUBLE_EQ(calibrator->outputCurrent(), 4.0);
}

namespace {

// A measuring input whose readings go up by 0.01 mA each time, noting
// whether the output was still settling when each one was taken.
struct RisingInput {
    // Must point at the fixture's session before the first read.
    DeviceSession* session = nullptr;
    // read takes this lock so calls from the measuring side never interleave; the test reads the
    // lists only after the link call returns.
    mutable QMutex mutex;
    QList<double> values;
    QList<bool> whileSettling;
    std::function<void(int)> onReading;

    double read()
    {
        QMutexLocker lock(&mutex);
        // The nth reading is 4.0 + 0.01·n: 4.01, then 4.02, and so on.
        const double value = 4.0 + 0.01 * (values.size() + 1);
        values.append(value);
        // Records whether the output was still settling when this reading was taken.
        whileSettling.append(session->settling());
        if (onReading) {
            // The callback gets the 1-based count of readings taken so far.
            onReading(static_cast<int>(values.size()));
        }
        return value;
    }
};

} // namespace

TEST_F(CalibratorLinkTest, TheStoredValueIsTheMeanOfTheSamplesAfterSettling)
{
    // Settling lasts 1000 and samples are 100 apart, so readings shown during settling come before
    // the three stored samples.
    settings.settingTimeAdc = 1000;
    settings.timeBetweenMeasurements = 100;
    settings.measurementSamples = 3;
    RisingInput input;
    input.session = &session;
    calibrator->setMeasureSource([&input] { return input.read(); });

    link.generatePointCurrent(2, {}, {}, true);
    ASSERT_TRUE(session.settling());
    ASSERT_TRUE(link.measureOutputCurrent(2, QStringLiteral("Memo1CAP"), QStringLiteral("edCurrentCAP"),
                                          QStringLiteral("MemoOtchetCAP")));

    ASSERT_GE(input.values.size(), 4); // at least one reading shown while settling
    // The last three readings are the samples. With five readings in all they would be 4.03, 4.04
    // and 4.05, giving a mean of 4.04.
    const QList<double> samples = input.values.mid(input.values.size() - 3);
    EXPECT_EQ(input.whileSettling.mid(input.whileSettling.size() - 3), (QList<bool>{false, false, false}));
    EXPECT_TRUE(input.whileSettling.first());
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / 3.0;
    // The reading is stored as a float, so the mean is compared at float precision.
    EXPECT_FLOAT_EQ(session.calibratorReading[2].load(), static_cast<float>(mean));

    const QStringList log = op.lines(QStringLiteral("MemoOtchetCAP"));
    ASSERT_EQ(log.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QString tail =
            QStringLiteral("  Измерен. КАЛМ №%1  %2 мА").arg(k + 1).arg(QLocale().toString(samples[k], 'f', 4));
        EXPECT_TRUE(log[k].endsWith(tail)) << log[k].toStdString();
    }
    EXPECT_EQ(op.lastText(QStringLiteral("edCurrentCAP")), QLocale().toString(samples[2], 'f', 4));
    EXPECT_EQ(op.lastText(QStringLiteral("Memo1CAP")), QStringLiteral("Измерение №3"));
    // The progress shown ends at 0 once the measurement is done.
    EXPECT_EQ(op.progress().last(), 0);
    EXPECT_TRUE(op.messages().isEmpty());
}

// A link that serves no procedure has no finish question to ask: after a
// Cancel it finishes at once and sends nothing.
TEST_F(CalibratorLinkTest, WithoutAFinishQuestionACancelFinishesWithoutAsking)
{
    // A link built from the exchange alone, with no hooks.
    CalibratorLink bare{exchange};
    session.run.requestCancel();
    bare.generatePointCurrent(0, {}, {}, true);
    EXPECT_TRUE(bus->requests().isEmpty());
    EXPECT_TRUE(op.messages().isEmpty());
    // The finish counts as confirmed although no question was shown.
    EXPECT_TRUE(session.run.finishConfirmed());
    EXPECT_TRUE(session.run.cancelRequested());
}

TEST_F(CalibratorLinkTest, CancelBetweenSamplesAsksAndEitherEndsOrGoesOn)
{
    settings.measurementSamples = 3;
    settings.timeBetweenMeasurements = 20;
    RisingInput input;
    input.session = &session;
    // Cancel pressed while the first pause runs.
    input.onReading = [this](int n) {
        if (n == 1) {
            session.run.requestCancel();
        }
    };
    calibrator->setMeasureSource([&input] { return input.read(); });

    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish);
        op.clear();
        input.values.clear();
        // Each round starts with no Cancel, and clearing the values restarts the readings at 4.01.
        session.run.clearCancel();
        session.errorFlag = false;
        // A sentinel shows whether the stored reading was overwritten.
        session.calibratorReading[4] = -7.0f;
        // The queued answer is the reply to the finish question: true finishes, false goes on.
        op.queueAnswer(finish);
        // The measurement returns true only when the user declines to finish.
        EXPECT_EQ(link.measureOutputCurrent(4, {}, {}, {}), !finish);
        EXPECT_TRUE(showedOnly(op, QStringLiteral("Завершить градуировку?"), QStringLiteral("Внимание!"),
                               MessageIcon::Warning));
        if (finish) {
            // Finishing stops after the reading that triggered Cancel and keeps the sentinel.
            EXPECT_EQ(input.values.size(), 1);
            EXPECT_EQ(session.calibratorReading[4].load(), -7.0f);
            EXPECT_TRUE(session.run.cancelRequested());
            EXPECT_EQ(op.progress().last(), 0);
        } else {
            EXPECT_EQ(input.values.size(), 3);
            // Going on takes all three samples, 4.01, 4.02 and 4.03, and stores their mean, 4.02.
            EXPECT_FLOAT_EQ(session.calibratorReading[4].load(), static_cast<float>((4.01 + 4.02 + 4.03) / 3.0));
            EXPECT_FALSE(session.run.cancelRequested());
            EXPECT_FALSE(session.errorFlag);
        }
    }
}

TEST_F(CalibratorLinkTest, StoppingTheOperationEndsTheSettlingWaitWithoutAQuestion)
{
    // Long waits: only the stop can end them in time.
    settings.settingTimeAdc = 600000;
    settings.timeBetweenMeasurements = 600000;
    // Begins an operation so that cancelOperation has one to stop.
    session.beginOperation();
    RisingInput input;
    input.session = &session;
    // The first reading stops the operation, which must end both long waits at once.
    input.onReading = [this](int) { session.cancelOperation(); }; // the window closes
    calibrator->setMeasureSource([&input] { return input.read(); });
    session.calibratorReading[0] = -7.0f;

    link.generatePointCurrent(0, {}, {}, true);
    // The stop makes the measurement fail, sets the error flag and leaves the stored reading
    // untouched, without asking anything.
    EXPECT_FALSE(link.measureOutputCurrent(0, {}, {}, {}));
    EXPECT_EQ(input.values.size(), 1);
    EXPECT_TRUE(session.errorFlag);
    EXPECT_EQ(session.calibratorReading[0].load(), -7.0f);
    EXPECT_TRUE(op.messages().isEmpty());
}
