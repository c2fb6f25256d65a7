/*
 * Tests OperationFraming, which runs a window operation on a worker thread. It disables the
 * controls, waits for the post-write pause, runs the optional check and then the work, and reports
 * the result. The result appears as a message box or, with messages off, as a temporary button
 * caption that the caption timer removes. Every run ends with operationFinished carrying the
 * success flag, which the tests wait for. The work lambdas write atomic fields on the worker
 * thread that the test thread reads after the finish.
 */
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace velt::test {
namespace {

class OperationFramingTest : public WindowFixture {
protected:
    // Runs a read of channel 1 whose work takes workMs and answers success.
    // With minTicks set, the work goes on (at most 5 s more) until the
    // window's thread has counted that many ticks of ticks_.
    bool startRead(int workMs, bool success = true, int minTicks = 0)
    {
        // The request names the button whose caption reports the result and the captions used for
        // the button and the message.
        OperationRequest request;
        request.button = find<QAbstractButton>("btnParamRead1");
        request.buttonCaption = QStringLiteral("OK, прочитано!");
        request.messageCaption = QStringLiteral("Чтение параметров");
        request.work = [this, workMs, success, minTicks](Operator&) {
            // Recorded from inside the work so the test can prove which thread ran it.
            workThread_ = QThread::currentThread();
            // sinceStart_ is started just before runOperation, so this is the delay from the
            // request to the start of the work.
            workStartedAfterMs_ = sinceStart_.elapsed();
            QThread::msleep(static_cast<unsigned long>(workMs));
            QElapsedTimer waited;
            waited.start();
            // The 5 s bound keeps a stalled window thread from hanging the test; ticksDuringWork_
            // then stays below minTicks and the expectation fails.
            while (ticks_ < minTicks && waited.elapsed() < 5000) {
                QThread::msleep(5);
            }
            ticksDuringWork_ = ticks_.load();
            OperationOutcome outcome;
            outcome.success = success;
            outcome.dataValid = success;
            return outcome;
        };
        // Returns whether the framing accepted the operation, not whether it succeeded.
        sinceStart_.start();
        return window_->framing().runOperation(std::move(request));
    }

    // The signal may arrive before wait is called, so a count already above zero counts as
    // finished; otherwise it waits up to 10 s.
    bool waitFinished(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(10000); }

    // Measured from the request; workStartedAfterMs_ stays -1 until the work starts.
    QElapsedTimer sinceStart_;
    std::atomic<QThread*> workThread_{nullptr};
    std::atomic<qint64> workStartedAfterMs_{-1};
    // Incremented by a timer on the window's thread and read by the work on the worker.
    std::atomic<int> ticks_{0};
    std::atomic<int> ticksDuringWork_{0};
};

TEST_F(OperationFramingTest, WorkRunsOnTheWorkerWhileTheWindowStaysLive)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    window.Enability(true, false);
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);

    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks_; });
    // Ticks every 5 ms on the window's thread; this only happens if that thread's event loop keeps
    // running during the work.
    ticker.start(5);
    bool readEnabledDuringWork = true;
    bool menuEnabledDuringWork = true;
    // Fires at 120 ms, inside the 300 ms of work, to sample the control states mid-run.
    QTimer::singleShot(120, &window, [&] {
        readEnabledDuringWork = controlEnabled(&window, QStringLiteral("btnParamRead1"));
        menuEnabledDuringWork = controlEnabled(&window, QStringLiteral("mnuEEPROMRead"));
    });

    // The 300 ms work waits for at least 10 ticks before it answers.
    ASSERT_TRUE(startRead(300, true, 10));
    EXPECT_TRUE(window.framing().isRunning());
    // A second operation is refused while one runs.
    EXPECT_FALSE(window.framing().runOperation(
        nullptr, [](Operator&) { return true; }, QStringLiteral("OK"), QStringLiteral("x")));
    ASSERT_TRUE(waitFinished(finished));
    ticker.stop();

    EXPECT_NE(workThread_.load(), nullptr);
    EXPECT_NE(workThread_.load(), window.thread());
    EXPECT_EQ(workThread_.load(), window.framing().workerThread());
    // The window's thread kept ticking while the work ran; a blocked one
    // would not tick at all until the work ended.
    EXPECT_GE(ticksDuringWork_.load(), 10);
    EXPECT_FALSE(readEnabledDuringWork);
    EXPECT_FALSE(menuEnabledDuringWork);
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnParamRead1")));
    // A successful read with valid data enables the write buttons too.
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnParamWrite4")));
    EXPECT_EQ(finished.first().first().toBool(), true);
}

TEST_F(OperationFramingTest, SuccessWithMessagesOnShowsAMessageBox)
{
    MainWindow& window = open();
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    ASSERT_TRUE(startRead(10));
    ASSERT_TRUE(waitFinished(finished));

    EXPECT_TRUE(showedOnly(op_, QStringLiteral("OK, прочитано!"), QStringLiteral("Чтение параметров"),
                           MessageIcon::Information));
    EXPECT_EQ(find<QAbstractButton>("btnParamRead1")->text(), QStringLiteral("Прочитать"));
    // The caption timer runs even when the result went to a message box.
    EXPECT_TRUE(window.captionTimer()->isActive());
}

TEST_F(OperationFramingTest, SuccessWithMessagesOffShowsTheCaptionUntilTimer1)
{
    MainWindow& window = open();
    // The window is shown so the layout gives real geometry to compare.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    find<QAction>("mnuMessages")->trigger();
    // Shortens the caption timer so the wait below stays short.
    window.captionTimer()->setInterval(100);
    auto* button = find<QAbstractButton>("btnParamRead1");
    auto* writeButton = find<QAbstractButton>("btnParamWrite1");
    const QRect before = button->geometry();
    const QRect writeBefore = writeButton->geometry();
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    ASSERT_TRUE(startRead(10));
    ASSERT_TRUE(waitFinished(finished));

    EXPECT_TRUE(op_.messages().isEmpty());
    EXPECT_EQ(button->text(), QStringLiteral("OK, прочитано!"));
    EXPECT_EQ(button->font().pointSize(), 13);
    EXPECT_TRUE(window.captionTimer()->isActive());
    // The button was sized for this caption: nothing on the page moves.
    QCoreApplication::processEvents();
    EXPECT_EQ(button->geometry(), before);
    EXPECT_EQ(writeButton->geometry(), writeBefore);
    EXPECT_GE(button->width(), button->sizeHint().width());

    // Waits up to 2 s for the 100 ms timer to restore the caption and font.
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Прочитать"), 2000);
    EXPECT_EQ(button->font().pointSize(), 8);
    EXPECT_FALSE(window.captionTimer()->isActive());
}

TEST_F(OperationFramingTest, FailureReportsNothingAndLeavesTheWriteButtonsOff)
{
    MainWindow& window = open();
    find<QAction>("mnuMessages")->trigger();
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    ASSERT_TRUE(startRead(10, false));
    ASSERT_TRUE(waitFinished(finished));
    // The signal carries false, and a failure shows neither a message nor a caption.
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_TRUE(op_.messages().isEmpty());
    EXPECT_EQ(find<QAbstractButton>("btnParamRead1")->text(), QStringLiteral("Прочитать"));
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnParamRead1")));
    EXPECT_FALSE(controlEnabled(&window, QStringLiteral("btnParamWrite1")));
}

TEST_F(OperationFramingTest, WorkWaitsForThePostWritePause)
{
    MainWindow& window = open();
    // Starts the post-write pause; the work must not begin until it ends.
    window.settlingTimer()->start(250);
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    ASSERT_TRUE(startRead(10));
    ASSERT_TRUE(waitFinished(finished));
    // Allows 50 ms of slack below the 250 ms pause for timer accuracy.
    EXPECT_GE(workStartedAfterMs_.load(), 200);
}

TEST_F(OperationFramingTest, StartRestoresCaptionsAndStopsTimer1)
{
    MainWindow& window = open();
    setButtonCaption(window, QStringLiteral("btnRelayWrite"), QStringLiteral("OK, записано!"), 13);
    window.captionTimer()->start();
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    ASSERT_TRUE(startRead(100));
    EXPECT_EQ(find<QAbstractButton>("btnRelayWrite")->text(), QStringLiteral("Записать"));
    EXPECT_FALSE(window.captionTimer()->isActive());
    ASSERT_TRUE(waitFinished(finished));
}

TEST_F(OperationFramingTest, TheCheckRunsAfterThePauseAndMayDropTheOperation)
{
    MainWindow& window = open();
    window.Enability(true, false);
    window.settlingTimer()->start(150);
    bool pauseOverAtCheck = false;
    std::atomic<bool> workRan{false};
    OperationRequest request;
    request.check = [&] {
        pauseOverAtCheck = !window.settlingTimer()->isActive();
        // The check runs on the window's thread once the pause is over; returning false drops the
        // operation.
        return false;
    };
    request.work = [&](Operator&) {
        workRan = true;
        return OperationOutcome{};
    };
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    ASSERT_TRUE(window.framing().runOperation(std::move(request)));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_TRUE(pauseOverAtCheck);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(window.framing().isRunning());
    EXPECT_FALSE(workRan);
    // A dropped operation still ends with the controls enabled again.
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnParamRead1")));
}

TEST_F(OperationFramingTest, WorkThatHandlesItsOwnControlsKeepsCaptionsAndTimer1)
{
    MainWindow& window = open();
    window.Enability(true, false);
    setButtonCaption(window, QStringLiteral("btnRelayWrite"), QStringLiteral("OK, записано!"), 13);
    OperationRequest request;
    // With restoreControls off, starting leaves the captions and controls as they were, so the
    // read button stays enabled at once.
    request.restoreControls = false;
    request.work = [](Operator&) {
        OperationOutcome outcome;
        // With enableControls off, the finish does not restore the caption either, and the caption
        // timer is not started.
        outcome.enableControls = false;
        return outcome;
    };
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    ASSERT_TRUE(window.framing().runOperation(std::move(request)));
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnParamRead1")));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(find<QAbstractButton>("btnRelayWrite")->text(), QStringLiteral("OK, записано!"));
    EXPECT_FALSE(window.captionTimer()->isActive());
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnParamRead1")));
}

TEST_F(OperationFramingTest, AnExceptionInTheWorkIsReportedAndTheWindowGoesOn)
{
    MainWindow& window = open();
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    // The work throws instead of returning; the framing must catch it on the worker.
    ASSERT_TRUE(window.framing().runOperation(
        find<QAbstractButton>("btnOtherRead"), [](Operator&) -> bool { throw std::runtime_error("порт занят"); },
        QStringLiteral("OK, прочитано!"), QStringLiteral("Чтение")));
    ASSERT_TRUE(waitFinished(finished));
    ASSERT_EQ(op_.messages().size(), 1);
    // The exception's text becomes the only message, shown with the error icon, and the button is
    // enabled again.
    EXPECT_EQ(op_.messages()[0].text, QStringLiteral("порт занят"));
    EXPECT_EQ(op_.messages()[0].icon, MessageIcon::Error);
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnOtherRead")));
}

} // namespace
} // namespace velt::test
