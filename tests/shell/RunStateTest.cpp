// The run state: one guard per run, the marks as its getters, one change
// signal per change, and the cancel request of the run.
#include "shell/DeviceSession.h"

#include <QList>
#include <QObject>

#include <gtest/gtest.h>

using namespace velt;

namespace {

// One row for each guarded kind: what each of the four marks of RunState must read while a guard
// of that kind is held.
struct MarkCase {
    GuardedRun kind;
    bool procedure;
    bool locked;
    bool verification;
    bool acceptance;
};

TEST(RunStateTest, TheMarksFollowTheKindOfTheGuardedRun)
{
    // MemoryRestore locks the pages without counting as a procedure. Verification and Acceptance
    // set the verification mark, and only Acceptance sets the acceptance mark.
    const MarkCase cases[] = {
        {GuardedRun::None, false, false, false, false},
        {GuardedRun::AdcCalibration, true, true, false, false},
        {GuardedRun::DacCalibration, true, true, false, false},
        {GuardedRun::AllChannelCalibration, true, true, false, false},
        {GuardedRun::Verification, true, true, true, false},
        {GuardedRun::Acceptance, true, true, true, true},
        {GuardedRun::FactorySettings, true, true, false, false},
        {GuardedRun::MemoryRestore, false, true, false, false},
    };
    for (const MarkCase& c : cases) {
        // Each row gets a fresh session, so no run is left over from the row before.
        DeviceSession session;
        const int kind = static_cast<int>(c.kind);
        {
            // The guard takes the run when it is constructed and gives it back when its scope
            // closes.
            const RunGuard guard(session.run, c.kind);
            // A None guard takes nothing, so it is not held.
            EXPECT_EQ(guard.held(), c.kind != GuardedRun::None) << kind;
            EXPECT_EQ(session.run.procedureRunning(), c.procedure) << kind;
            EXPECT_EQ(session.run.pagesLocked(), c.locked) << kind;
            EXPECT_EQ(session.run.verificationRunning(), c.verification) << kind;
            EXPECT_EQ(session.run.acceptanceRunning(), c.acceptance) << kind;
        }
        // Once the guard's scope has closed, the kind is back to None and the pages are unlocked.
        EXPECT_EQ(session.run.kind(), GuardedRun::None) << kind;
        EXPECT_FALSE(session.run.pagesLocked()) << kind;
    }
}

TEST(RunStateTest, AGuardInsideARunTakesNothingAndEachChangeIsAnnouncedOnce)
{
    DeviceSession session;
    QList<GuardedRun> changes;
    // Records each emitted change together with the kind it carries.
    QObject::connect(&session.run, &RunState::changed, [&](GuardedRun kind) { changes.append(kind); });
    {
        const RunGuard outer(session.run, GuardedRun::Verification);
        {
            // A guard made while another run holds the state is not held, and the kind stays the
            // outer one.
            const RunGuard inner(session.run, GuardedRun::FactorySettings);
            EXPECT_FALSE(inner.held());
            EXPECT_EQ(session.run.kind(), GuardedRun::Verification);
        }
        // The inner guard's end leaves the outer run locked.
        EXPECT_TRUE(session.run.pagesLocked());
        EXPECT_TRUE(session.run.verificationRunning());
    }
    // There are two announcements in all: the outer run's start and its end. The inner guard
    // neither starts nor ends anything.
    EXPECT_EQ(changes, (QList<GuardedRun>{GuardedRun::Verification, GuardedRun::None}));
}

TEST(RunStateTest, CancelAsksWhileAStopFinishesAndBelongsToItsRunOnly)
{
    DeviceSession session;
    {
        const RunGuard guard(session.run, GuardedRun::AdcCalibration);
        // A cancel raises the session's error flag, but it neither agrees to finish nor asks for a
        // stop.
        session.run.requestCancel();
        EXPECT_TRUE(session.run.cancelRequested());
        EXPECT_TRUE(session.errorFlag);
        EXPECT_FALSE(session.run.finishConfirmed()); // the person is asked
        EXPECT_FALSE(session.run.stopRequested());

        // A stop request both agrees to finish and marks the stop.
        session.run.requestStop();
        EXPECT_TRUE(session.run.finishConfirmed()); // nobody to ask: finish
        EXPECT_TRUE(session.run.stopRequested());
    }
    // A new run starts with the stop request cleared.
    const RunGuard next(session.run, GuardedRun::DacCalibration);
    EXPECT_FALSE(session.run.stopRequested());
}

// Declining to finish takes the Cancel back whole; a finish path clears only
// what it owns.
TEST(RunStateTest, GoingOnTakesTheCancelTheAgreementAndTheErrorBack)
{
    DeviceSession session;
    session.run.requestCancel();
    session.run.confirmFinish();
    // goOn clears the cancel, the agreement to finish and the error flag together.
    session.run.goOn();
    EXPECT_FALSE(session.run.cancelRequested());
    EXPECT_FALSE(session.run.finishConfirmed());
    EXPECT_FALSE(session.errorFlag);

    // cancelAndFinish sets both the cancel and the agreement without raising the error flag. After
    // that, each one is cleared on its own.
    session.run.cancelAndFinish();
    EXPECT_TRUE(session.run.cancelRequested());
    EXPECT_TRUE(session.run.finishConfirmed());
    EXPECT_FALSE(session.errorFlag); // a stopped operation is no failed exchange
    session.run.clearCancel();
    EXPECT_FALSE(session.run.cancelRequested());
    EXPECT_TRUE(session.run.finishConfirmed());
    session.run.clearFinishConfirmed();
    EXPECT_FALSE(session.run.finishConfirmed());
}

} // namespace
