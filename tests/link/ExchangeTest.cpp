#include "link/Exchange.h"
#include "link/Frame.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

using namespace velt;
using velt::test::ScriptedOperator;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// What one try of the exchange meets on the line.
struct TryScript {
    IoStatus write = IoStatus::Ok;
    bool shortWrite = false;
    IoStatus wait = IoStatus::Ok;
    IoStatus read = IoStatus::Ok;
    QByteArray received;
};

// Everything the scripted lines saw, shared by all lines one maker made.
struct LineLog {
    QStringList opened;
    QList<qint32> bauds;
    QList<QByteArray> frames;
    QList<int> timeouts;
    int closes = 0;
    std::deque<TryScript> tries;
    OpenStep openFailure = OpenStep::None;
    milliseconds openTakes{0};        // how long opening the port takes
    QList<Clock::time_point> writes;  // when each frame went out
};

class ScriptedLine : public SerialLine {
public:
    explicit ScriptedLine(LineLog& log) : log_(log) {}
    ~ScriptedLine() override { close(); }

    OpenStep open(const QString& name, qint32 baud, QString* errorText) override
    {
        log_.opened.append(name);
        log_.bauds.append(baud);
        std::this_thread::sleep_for(log_.openTakes);
        if (log_.openFailure != OpenStep::None) {
            *errorText = QStringLiteral("Нет такого устройства");
            return log_.openFailure;
        }
        open_ = true;
        return OpenStep::None;
    }
    bool purge(QString*) override { return open_; }
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override
    {
        current_ = log_.tries.empty() ? TryScript{IoStatus::Ok, false, IoStatus::TimedOut} : log_.tries.front();
        if (!log_.tries.empty()) {
            log_.tries.pop_front();
        }
        log_.frames.append(frame);
        log_.timeouts.append(timeoutMs);
        log_.writes.append(Clock::now());
        *written = current_.shortWrite ? frame.size() - 1 : frame.size();
        return current_.write;
    }
    IoStatus waitForCr(int) override { return current_.wait; }
    IoStatus readQueued(int, QByteArray* data) override
    {
        *data = current_.received;
        return current_.read;
    }
    void close() override
    {
        if (open_) {
            ++log_.closes;
            open_ = false;
        }
    }

private:
    LineLog& log_;
    TryScript current_;
    bool open_ = false;
};

QByteArray validReply(const QByteArray& prefix = "!1;49;")
{
    return prefix + QByteArray::number(ksum(prefix)) + "\r";
}

class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest()
    {
        settings.delayBetweenCommands = 0;
        session.portList = {QStringLiteral("COM1"), QStringLiteral("COM3")};
        session.selectedPortIndex = 1;
        session.calibratorPort = QStringLiteral("COM7");
    }

    Exchange exchange()
    {
        return Exchange(session, settings, op, [this](const QString&) { return std::make_unique<ScriptedLine>(log); });
    }

    ExchangeResult run(bool retry, bool messages, QByteArray* reply = nullptr)
    {
        QByteArray scratch;
        return exchange().transact(":1;0;", reply ? reply : &scratch, {.retry = retry, .showMessages = messages});
    }

    DeviceSession session;
    Settings settings;
    ScriptedOperator op;
    LineLog log;
};

} // namespace

TEST_F(ExchangeTest, SecondTrySucceedsSilentlyOnlyWithRetry)
{
    log.tries = {TryScript{IoStatus::Ok, false, IoStatus::TimedOut}, TryScript{.received = validReply()}};
    QByteArray reply;
    EXPECT_EQ(run(true, true, &reply), ExchangeResult::Success);
    EXPECT_EQ(reply, validReply());
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_FALSE(session.errorFlag);
    EXPECT_EQ(log.frames, (QList<QByteArray>{":1;0;50730\r", ":1;0;50730\r"}));
    EXPECT_EQ(log.closes, 1);

    log = LineLog{};
    log.tries = {TryScript{IoStatus::Ok, false, IoStatus::TimedOut}, TryScript{.received = validReply()}};
    EXPECT_EQ(run(false, true), ExchangeResult::NoAnswer);
    EXPECT_EQ(log.frames.size(), 1);
    EXPECT_TRUE(session.errorFlag);
    EXPECT_TRUE(op.messages().isEmpty());
}

TEST_F(ExchangeTest, WrongChecksumReportedOnceAfterLastTry)
{
    const QByteArray bad = "!1;49;1\r";
    log.tries = {TryScript{.received = bad}, TryScript{.received = bad}};
    EXPECT_EQ(run(true, true), ExchangeResult::Failed);
    EXPECT_EQ(log.frames.size(), 2);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QStringLiteral("Контрольная сумма не верна"));
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Проверка контрольной суммы команды"));
    EXPECT_EQ(log.closes, 1);
}

TEST_F(ExchangeTest, DeviceErrorEndsAtOnce)
{
    settings.showDeviceErrorCodes = true;
    log.tries = {TryScript{.received = validReply("!1;$5;")}, TryScript{.received = validReply()}};
    EXPECT_EQ(run(true, true), ExchangeResult::Failed);
    EXPECT_EQ(log.frames.size(), 1);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QStringLiteral("Прибор сообщает об ошибке! Код ошибки 5"));
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Декодирование кода ошибки"));
}

struct FailureCase {
    const char* name;
    TryScript script;
    ExchangeResult result;
    const char* text; // empty: no message
    const char* caption;
};

class ExchangeFailures : public ExchangeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExchangeFailures, ResultAndMessage)
{
    const FailureCase& c = GetParam();
    log.tries = {c.script};
    EXPECT_EQ(run(false, true), c.result);
    EXPECT_TRUE(session.errorFlag);
    EXPECT_EQ(log.closes, 1);
    if (*c.text == '\0') {
        EXPECT_TRUE(op.messages().isEmpty());
    } else {
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages()[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(op.messages()[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(op.messages()[0].icon, MessageIcon::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, ExchangeFailures,
    ::testing::Values(
        FailureCase{"write_cannot_start",
                    {IoStatus::CannotStart},
                    ExchangeResult::Failed,
                    "Ошибка записи (1)",
                    "Запись данных в порт"},
        FailureCase{"write_completion",
                    {IoStatus::CompletionUnknown},
                    ExchangeResult::Failed,
                    "Ошибка записи (2)",
                    "Запись данных в порт"},
        FailureCase{
            "write_timeout", {IoStatus::TimedOut}, ExchangeResult::Failed, "Ошибка записи (3)", "Запись данных в порт"},
        FailureCase{"write_wait_failed",
                    {IoStatus::WaitFailed},
                    ExchangeResult::Failed,
                    "Ошибка записи (4)",
                    "Запись данных в порт"},
        FailureCase{
            "short_write", {IoStatus::Ok, true}, ExchangeResult::Failed, "Ошибка записи", "Запись данных в порт"},
        FailureCase{"event_cannot_start",
                    {IoStatus::Ok, false, IoStatus::CannotStart},
                    ExchangeResult::Failed,
                    "Ошибка чтения (1)",
                    "Чтение данных из порта"},
        FailureCase{"event_completion",
                    {IoStatus::Ok, false, IoStatus::CompletionUnknown},
                    ExchangeResult::Failed,
                    "Ошибка чтения (2)",
                    "Чтение данных из порта"},
        FailureCase{"event_wait_failed",
                    {IoStatus::Ok, false, IoStatus::WaitFailed},
                    ExchangeResult::Failed,
                    "Ошибка чтения (3)",
                    "Чтение данных из порта"},
        FailureCase{"read_cannot_start",
                    {IoStatus::Ok, false, IoStatus::Ok, IoStatus::CannotStart},
                    ExchangeResult::Failed,
                    "Ошибка чтения (4)",
                    "Чтение данных из порта"},
        FailureCase{"read_completion",
                    {IoStatus::Ok, false, IoStatus::Ok, IoStatus::CompletionUnknown},
                    ExchangeResult::Failed,
                    "Ошибка чтения (5)",
                    "Чтение данных из порта"},
        FailureCase{"read_wait_failed",
                    {IoStatus::Ok, false, IoStatus::Ok, IoStatus::WaitFailed},
                    ExchangeResult::Failed,
                    "Ошибка чтения (6)",
                    "Чтение данных из порта"},
        FailureCase{"no_cr", {IoStatus::Ok, false, IoStatus::TimedOut}, ExchangeResult::NoAnswer, "", ""},
        FailureCase{
            "read_timeout", {IoStatus::Ok, false, IoStatus::Ok, IoStatus::TimedOut}, ExchangeResult::NoAnswer, "", ""},
        FailureCase{"no_bang",
                    {IoStatus::Ok, false, IoStatus::Ok, IoStatus::Ok, "garbage\r"},
                    ExchangeResult::NoAnswer,
                    "",
                    ""}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The command delay runs from the end of the line's previous exchange (or
// failed try): opening the port is part of it, never added to it, and it is
// never cut short. The open takes most of the delay, so a delay slept on top
// of it (350 ms) stands well clear of the bound even on a loaded machine.
TEST_F(ExchangeTest, CommandDelayCountsFromThePreviousExchangesEnd)
{
    constexpr double kDelay = 200;
    constexpr double kLate = 100; // what a busy machine may add to a sleep
    settings.delayBetweenCommands = static_cast<int>(kDelay);
    log.openTakes = milliseconds(150);
    Exchange ex = exchange();
    QByteArray reply;

    // The line's first exchange counts from its own start.
    log.tries = {TryScript{.received = validReply()}};
    const auto start = Clock::now();
    ASSERT_EQ(ex.transact(":1;0;", &reply), ExchangeResult::Success);
    const auto firstEnd = Clock::now();
    EXPECT_GE(msBetween(start, log.writes.at(0)), kDelay);
    EXPECT_LT(msBetween(start, log.writes.at(0)), kDelay + kLate);

    // The next one opens within the delay; its retry waits from the failed try's end.
    log.tries = {TryScript{IoStatus::Ok, false, IoStatus::TimedOut}, TryScript{.received = validReply()}};
    ASSERT_EQ(ex.transact(":1;0;", &reply), ExchangeResult::Success);
    EXPECT_GE(msBetween(firstEnd, log.writes.at(1)), kDelay);
    EXPECT_LT(msBetween(firstEnd, log.writes.at(1)), kDelay + kLate);
    EXPECT_GE(msBetween(log.writes.at(1), log.writes.at(2)), kDelay);
}

TEST_F(ExchangeTest, HeldPortIsClosedAndNextExchangeOpensAgain)
{
    Exchange ex = exchange();
    ASSERT_TRUE(ex.holdPort(QStringLiteral("COM3"), 9600, false, true));
    log.tries = {TryScript{.received = validReply()}, TryScript{.received = validReply()}};
    QByteArray reply;
    EXPECT_EQ(ex.transact(":1;0;", &reply, {.heldPort = true}), ExchangeResult::Success);
    EXPECT_EQ(log.closes, 1);
    EXPECT_FALSE(ex.holdsPort(false));
    EXPECT_EQ(ex.transact(":1;0;", &reply, {.heldPort = true}), ExchangeResult::Success);
    EXPECT_EQ(log.opened, (QStringList{QStringLiteral("COM3"), QStringLiteral("COM3")}));
    EXPECT_EQ(log.closes, 2);
}

TEST_F(ExchangeTest, OpenFailureIsReportedEvenWhenSilent)
{
    log.openFailure = OpenStep::Open;
    EXPECT_EQ(run(true, false), ExchangeResult::Failed);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QStringLiteral("Нет такого устройства"));
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Открытие порта"));
    EXPECT_TRUE(session.errorFlag);
    EXPECT_EQ(op.progress(), QList<int>{0});
    EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnect")), std::optional<bool>(true));
    EXPECT_EQ(op.lastEnabled(QStringLiteral("btnSearch")), std::optional<bool>(true));
    EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnectKALM")), std::optional<bool>(true));
    EXPECT_TRUE(log.frames.isEmpty());
}

TEST_F(ExchangeTest, SpeedSelectsPortSpeedAndTimeout)
{
    session.shownSpeedIndex = 3; // 2400
    log.tries = {TryScript{.received = validReply()}};
    EXPECT_EQ(run(true, true), ExchangeResult::Success);
    EXPECT_EQ(log.bauds, QList<qint32>{2400});
    EXPECT_EQ(log.timeouts, QList<int>{800});

    QByteArray reply;
    log.tries = {TryScript{.received = validReply()}};
    Exchange ex = exchange();
    EXPECT_EQ(ex.transact(":1;0;", &reply, {.speedIndex = 9}), ExchangeResult::Success);
    EXPECT_EQ(log.bauds.last(), 115200);
    EXPECT_EQ(ex.replyTimeoutMs(false), 500);
}

TEST_F(ExchangeTest, ReplyTimeoutScaleShortensEveryWaitButNeverLengthens)
{
    session.shownSpeedIndex = 3; // 2400: 800 ms
    QByteArray reply;
    Exchange ex = exchange();
    for (const double scale : {0.01, 0.0, 7.0, -1.0}) {
        settings.replyTimeoutScale = scale;
        log.tries = {TryScript{.received = validReply()}};
        EXPECT_EQ(ex.transact(":1;0;", &reply), ExchangeResult::Success);
        // The search's own time-out is shortened the same way.
        log.tries = {TryScript{.received = validReply()}};
        EXPECT_EQ(ex.transact(":1;0;", &reply, {.timeoutMs = 280}), ExchangeResult::Success);
    }
    EXPECT_EQ(log.timeouts, (QList<int>{8, 3, 1, 1, 800, 280, 800, 280}));
}

TEST_F(ExchangeTest, CalibratorTimeoutKeptAbove19200)
{
    Exchange ex = exchange();
    ASSERT_TRUE(ex.holdPort(QStringLiteral("COM7"), 1200, true, true));
    EXPECT_EQ(ex.replyTimeoutMs(true), 3500);
    ASSERT_TRUE(ex.holdPort(QStringLiteral("COM7"), 38400, true, true));
    EXPECT_EQ(ex.replyTimeoutMs(true), 3500);
    EXPECT_EQ(ex.replyTimeoutMs(false), 500);
}

TEST_F(ExchangeTest, OverlongReceptionKeepsItsTail)
{
    log.tries = {TryScript{.received = QByteArray(3000, 'x') + validReply()}};
    QByteArray reply;
    EXPECT_EQ(run(false, true, &reply), ExchangeResult::Success);
    EXPECT_EQ(reply, validReply());

    // A reply cut by the limit is judged on what fits and never read past it.
    log.tries = {TryScript{.received = validReply() + QByteArray(3000, 'x') + "\r"}};
    EXPECT_EQ(run(false, true), ExchangeResult::NoAnswer);
}

TEST_F(ExchangeTest, LogRecordsTriesOnlyWhileReadingsRun)
{
    session.exchangeLogEnabled = true;
    log.tries = {TryScript{.received = validReply()}};
    run(true, true);
    EXPECT_TRUE(session.exchangeLog().isEmpty());

    session.readingsRunning = true;
    log.tries = {TryScript{.received = "!1;49;1\r"}, TryScript{.received = validReply()}};
    run(true, true);
    ASSERT_EQ(session.exchangeLog().size(), 2);
    EXPECT_EQ(session.exchangeLog()[0], QStringLiteral(":1;0;50730\\r !1;49;1\\r"));
}

TEST_F(ExchangeTest, CalibratorExchangeReportsSilenceAndForgetsPort)
{
    Exchange ex = exchange();
    ASSERT_TRUE(ex.holdPort(QStringLiteral("COM7"), 9600, true, true));
    log.tries = {TryScript{IoStatus::Ok, false, IoStatus::TimedOut},
                 TryScript{IoStatus::Ok, false, IoStatus::TimedOut}};
    QByteArray reply;
    EXPECT_TRUE(ex.transactWithCalibrator(":1;0;", &reply));
    EXPECT_FALSE(ex.holdsPort(true));
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_TRUE(session.errorFlag);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QStringLiteral("КАЛМ не ответил."));
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.timeouts, (QList<int>{800, 800}));

    log.tries = {TryScript{.received = validReply()}};
    EXPECT_FALSE(ex.transactWithCalibrator(":1;0;", &reply));
    EXPECT_EQ(log.opened.last(), QStringLiteral("COM7"));
}
