#pragma once

#include "shell/DeviceKind.h"
#include "shell/Guarded.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>

namespace velt {

// Entries of the device speed list (cbSpeed) and the calibrator's (cbSpeedKALM).
inline const QStringList& deviceSpeedList()
{
    static const QStringList list{QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
                                  QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
                                  QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                                  QStringLiteral("115200")};
    return list;
}
inline const QStringList& calibratorSpeedList()
{
    static const QStringList list = deviceSpeedList().mid(0, 7);
    return list;
}
constexpr int kDefaultSpeedIndex = 5; // 9600
constexpr int kShownSpeed = 255;      // speed selector: the speed shown in cbSpeed

// Plain state of the link and of the connected device. Behaviour lives in the
// modules that use it; the window owns one instance for the whole run.
// Device work runs on a worker thread while the window stays live, so what
// both threads touch is atomic (numbers, flags) or guarded (texts).
struct DeviceSession {
    // Link
    QStringList portList;                                       // cbPORTI entries, filled at start-up
    std::atomic<int> selectedPortIndex{0};                      // port of the exchanges, copied at connection
    std::atomic<int> shownSpeedIndex{kDefaultSpeedIndex};       // index shown in cbSpeed
    Guarded<QString> calibratorPort;                            // text of cbPORTIKALM
    std::atomic<int> calibratorSpeedIndex{kDefaultSpeedIndex};  // index shown in cbSpeedKALM
    int deviceTimeoutMs = 500;
    int calibratorTimeoutMs = 800;

    // Identified device
    std::atomic<int> address{1};
    int calibratorAddress = 1;
    std::atomic<int> connectionSpeedIndex{kDefaultSpeedIndex};
    Guarded<QString> versionText;
    Guarded<QString> familyMajVer;
    Guarded<QString> versionTail;
    std::atomic<DeviceKind> kind{DeviceKind::TwoChannel};
    std::atomic<int> channelCount{4};
    int checksumWidth = 2;
    int blockSize = 8;
    std::atomic<bool> address0Allowed{false};
    bool connected = false;
    bool identified = false;

    // One memory image per device kind, each as large as its largest layout.
    std::array<QByteArray, kDeviceKindCount> images{QByteArray(96, '\0'), QByteArray(165, '\0'),
                                                    QByteArray(107, '\0'), QByteArray(107, '\0'),
                                                    QByteArray(154, '\0')};

    // Shared flags
    std::atomic<bool> errorFlag{false};
    bool memoryReadDone = false;
    std::atomic<bool> procedureRunning{false};
    std::atomic<bool> pagesLocked{false};
    std::atomic<bool> verificationRunning{false};
    std::atomic<bool> searchRunning{false};
    std::atomic<bool> readingsRunning{false};

    // Exchange log, kept while readings run when the settings key Log is on.
    bool exchangeLogEnabled = false;
    QStringList exchangeLog;

    QString currentPort() const
    {
        const int index = selectedPortIndex;
        return (index >= 0 && index < portList.size()) ? portList.at(index) : QString();
    }
};

} // namespace velt
