// The termios line on its own: one program on a port at a time, the
// system's text and the kind of fault when a port cannot be opened, and the
// line set as the exchange needs it with every other setting left alone.
#include "TestPty.h"
#include "link/LinuxSerialLine.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/wait.h>
#include <thread>

using namespace velt;
using velt::test::Pty;

namespace {

TEST(LinuxSerialLine, SecondOpenerIsRefusedAsBusyUntilTheFirstCloses)
{
    Pty pty;
    LinuxSerialLine first;
    LinuxSerialLine second;
    QString error;
    ASSERT_EQ(first.open(pty.slave(), 9600, &error), OpenStep::None) << error.toStdString();
    EXPECT_EQ(second.open(pty.slave(), 9600, &error), OpenStep::Open);
    EXPECT_EQ(second.openFault(), OpenFault::Busy);
    EXPECT_EQ(error, qt_error_string(EBUSY));

    // Closing gives the port back, exclusive mode included (the pty's other
    // end stays open, so the terminal itself would keep it).
    first.close();
    EXPECT_EQ(second.open(pty.slave(), 9600, &error), OpenStep::None) << error.toStdString();
    EXPECT_EQ(second.openFault(), OpenFault::None);
}

// Two threads of the program on one port: the later opening waits for the
// earlier line to close instead of finding the program's own lock.
TEST(LinuxSerialLine, AnotherThreadsOpeningWaitsForTheCloseInsteadOfFindingThePortBusy)
{
    Pty pty;
    for (int round = 0; round < 20; ++round) {
        LinuxSerialLine first;
        QString error;
        ASSERT_EQ(first.open(pty.slave(), 9600, &error), OpenStep::None) << error.toStdString();
        std::atomic<bool> started{false};
        OpenStep secondStep = OpenStep::ReadSettings;
        QString secondError;
        std::thread other([&] {
            LinuxSerialLine second;
            started = true;
            secondStep = second.open(pty.slave(), 19200, &secondError);
        });
        while (!started) {
            std::this_thread::yield();
        }
        // The other thread is at its opening (or about to be) while this line still has the port.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        first.close();
        other.join();
        EXPECT_EQ(secondStep, OpenStep::None) << "round " << round << ": " << secondError.toStdString();
    }
}

struct OpenFailureCase {
    const char* name;
    const char* path; // nullptr: the test's pty
    qint32 baud;
    OpenStep step;
    OpenFault fault;
    int error;
};

class LinuxSerialLineOpenFailures : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(LinuxSerialLineOpenFailures, StepFaultAndSystemText)
{
    const OpenFailureCase& c = GetParam();
    Pty pty;
    LinuxSerialLine line;
    QString error;
    EXPECT_EQ(line.open(c.path ? QString::fromLatin1(c.path) : pty.slave(), c.baud, &error), c.step);
    EXPECT_EQ(line.openFault(), c.fault);
    EXPECT_EQ(error, qt_error_string(c.error));
    // The failed open let go of the port.
    qint64 written = 0;
    EXPECT_EQ(line.write("x", 10, &written), IoStatus::CannotStart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxSerialLineOpenFailures,
    ::testing::Values(
        OpenFailureCase{"Missing", "/dev/nonexistent-velt-port", 9600, OpenStep::Open, OpenFault::Missing, ENOENT},
        OpenFailureCase{"MissingByBareName", "nonexistent-velt-port", 9600, OpenStep::Open, OpenFault::Missing, ENOENT},
        OpenFailureCase{"NotATerminal", "/dev/null", 9600, OpenStep::ReadSettings, OpenFault::Other, ENOTTY},
        OpenFailureCase{"UnknownSpeed", nullptr, 12345, OpenStep::Configure, OpenFault::Other, EINVAL}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& p) { return std::string(p.param.name); });

// A port this user may not open is told apart from the other failures (the
// window adds advice for it). Root opens anything, so the attempt runs in a
// child that has become nobody.
TEST(LinuxSerialLine, PermissionDeniedIsToldApart)
{
    QTemporaryFile file(QStringLiteral("/tmp/velt-port-XXXXXX"));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions{}));
    const QString path = file.fileName();
    int report[2] = {-1, -1};
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(2);
        }
        LinuxSerialLine line;
        QString error;
        const int seen[3] = {static_cast<int>(line.open(path, 9600, &error)), static_cast<int>(line.openFault()),
                             error == qt_error_string(EACCES) ? 1 : 0};
        ::_exit(::write(report[1], seen, sizeof seen) == sizeof seen ? 0 : 3);
    }
    ::close(report[1]);
    int seen[3] = {-1, -1, -1};
    const ssize_t got = ::read(report[0], seen, sizeof seen);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof seen));
    EXPECT_EQ(static_cast<OpenStep>(seen[0]), OpenStep::Open);
    EXPECT_EQ(static_cast<OpenFault>(seen[1]), OpenFault::NoPermission);
    EXPECT_EQ(seen[2], 1) << "the message is the system's text for permission denied";
}

TEST(LinuxSerialLine, SetsTheLineAndLeavesTheRestAsItWas)
{
    Pty pty;
    const int terminal = pty.slaveHolder();
    // A terminal as a login session would leave it: cooked, echoing, two
    // stop bits, hardware flow control, at 9600, with its own interrupt key.
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST;
    before.c_cflag |= CSTOPB | CRTSCTS | HUPCL;
    before.c_cc[VINTR] = 0x10;
    ::cfsetspeed(&before, B9600);
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &before), 0);

    LinuxSerialLine line;
    QString error;
    ASSERT_EQ(line.open(pty.slave(), 115200, &error), OpenStep::None) << error.toStdString();
    termios after{};
    ASSERT_EQ(::tcgetattr(terminal, &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B115200));
    EXPECT_EQ(::cfgetispeed(&after), static_cast<speed_t>(B115200));
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(after.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    // Not the exchange's business: kept.
    EXPECT_NE(after.c_cflag & HUPCL, 0u);
    EXPECT_EQ(after.c_cc[VINTR], 0x10);
}

} // namespace

#endif
