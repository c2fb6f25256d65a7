#include "device/Search.h"

#include "device/Connect.h"
#include "device/DeviceKindTable.h"
#include "device/Identify.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>

namespace velt {

namespace {

struct SpeedTimeout {
    int baud;
    int timeoutMs;
};

constexpr std::array<SpeedTimeout, 10> kSearchTimeouts{{
    {300, 1330},
    {600, 710},
    {1200, 370},
    {2400, 280},
    {4800, 220},
    {9600, 200},
    {19200, 200},
    {38400, 120},
    {57600, 100},
    {115200, 50},
}};

// The line settles for 390 ms after opening, waited in steps short enough to
// notice a stop request.
constexpr int kSettleMs = 390;
constexpr qint64 kSettleStepMs = 10;

const QString kPortLabel = QStringLiteral("lbSearchCurrentPort");
const QString kSpeedLabel = QStringLiteral("lbSearchCurrentSpeed");
const QString kAddressLabel = QStringLiteral("lbSearchCurrentAdres");

std::optional<int> readAddress(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < kSearchAddressMin || value > kSearchAddressMax) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

std::optional<int> searchTimeoutForSpeed(int baud)
{
    for (const auto& row : kSearchTimeouts) {
        if (row.baud == baud) {
            return row.timeoutMs;
        }
    }
    return std::nullopt;
}

std::optional<QString> checkSearchRange(const QString& minText, const QString& maxText, int* min, int* max)
{
    const auto low = readAddress(minText);
    if (!low) {
        return kSearchMinAddressMessage;
    }
    const auto high = readAddress(maxText);
    if (!high) {
        return kSearchMaxAddressMessage;
    }
    if (*high < *low) {
        return kSearchRangeOrderMessage;
    }
    *min = *low;
    *max = *high;
    return std::nullopt;
}

Search::Search(Exchange& exchange, SearchHooks hooks) : exchange_(exchange), hooks_(std::move(hooks)) {}

void Search::prepare()
{
    stopRequested_ = false;
    exchange_.session().searchRunning = true;
}

void Search::run(const SearchOptions& options)
{
    options_ = options;
    rows_.clear();
    nothingFoundYet_ = true;
    progress_ = 0.0;
    exchange_.op().setProgress(0);

    const qsizetype probes = options_.ports.size() * options_.speedIndexes.size() *
                             (options_.oneDeviceMode ? 1 : options_.maxAddress - options_.minAddress + 1);
    step_ = probes > 0 ? 100.0 / static_cast<double>(probes) : 0.0;

    prepareWindow();
    for (const QString& port : options_.ports) {
        for (const int speedIndex : options_.speedIndexes) {
            if (!probePortAndSpeed(port, speedIndex)) {
                finish();
                return;
            }
        }
    }
    finish();
}

void Search::prepareWindow()
{
    Operator& op = exchange_.op();
    op.setVisible(QStringLiteral("gbConnection"), false);
    exchange_.session().searchRunning = true;
    op.setEnabled(QStringLiteral("gbSearchOptions"), false);
    op.setText(QStringLiteral("TForm1"), kWindowCaption);
    if (hooks_.enability) {
        hooks_.enability(false, false);
    }
    op.setEnabled(QStringLiteral("btnConnect"), false);
    op.setEnabled(QStringLiteral("btnConnectKALM"), false);
    op.setEnabled(QStringLiteral("btnSearch"), false);
    op.setVisible(QStringLiteral("gbSearch"), true);
    if (hooks_.forgetChannelConfiguration) {
        hooks_.forgetChannelConfiguration();
    }
    if (hooks_.clearRows) {
        hooks_.clearRows();
    }
}

void Search::finish()
{
    if (exchange_.devicePort) {
        exchange_.devicePort->close();
        exchange_.devicePort.reset();
    }
    Operator& op = exchange_.op();
    op.setProgress(0);
    op.setText(kPortLabel, QString());
    op.setText(kSpeedLabel, QString());
    op.setText(kAddressLabel, QString());
    exchange_.session().searchRunning = false;
    op.setEnabled(QStringLiteral("gbSearchOptions"), true);
    op.setEnabled(QStringLiteral("btnConnect"), true);
    op.setEnabled(QStringLiteral("btnConnectKALM"), true);
    op.setEnabled(QStringLiteral("btnSearch"), true);
    op.setEnabled(QStringLiteral("btnConnectionWrite"), false);
    op.setVisible(QStringLiteral("gbSearch"), false);
    op.setVisible(QStringLiteral("gbConnection"), true);
}

void Search::advance(int steps)
{
    progress_ += step_ * steps;
    exchange_.op().setProgress(static_cast<int>(std::lround(progress_)));
}

bool Search::waitBeforeProbing()
{
    const QDeadlineTimer deadline(kSettleMs, Qt::PreciseTimer);
    while (!stopRequested_ && !deadline.hasExpired()) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kSettleStepMs, deadline.remainingTime())));
    }
    return !stopRequested_;
}

bool Search::reopen(const QString& port, int baud, bool forProbe)
{
    exchange_.devicePort = exchange_.openPort(port, baud, false, false);
    if (!exchange_.devicePort) {
        return false;
    }
    // Opening sets the normal time-out of the speed, which the identity read
    // of a device found keeps; every probe keeps the search time-out.
    if (forProbe) {
        exchange_.session().deviceTimeoutMs = searchTimeoutMs_;
    }
    return true;
}

bool Search::probePortAndSpeed(const QString& port, int speedIndex)
{
    if (stopRequested_) {
        return false;
    }
    const QString speed = deviceSpeedList().value(speedIndex);
    const int baud = speed.toInt();
    Operator& op = exchange_.op();
    op.setText(kPortLabel, QStringLiteral("Порт:  ") + port);
    op.setText(kSpeedLabel, QStringLiteral("Скорость:  ") + speed);
    op.setText(kAddressLabel, QString());

    const int share = options_.oneDeviceMode ? 1 : options_.maxAddress - options_.minAddress + 1;
    searchTimeoutMs_ = searchTimeoutForSpeed(baud).value_or(exchange_.session().deviceTimeoutMs);
    if (!reopen(port, baud, true)) {
        advance(share);
        return true;
    }
    if (!waitBeforeProbing()) {
        return false;
    }

    if (options_.oneDeviceMode) {
        probe(port, speedIndex, 0);
        advance(1);
        return true;
    }
    for (int address = options_.minAddress; address <= options_.maxAddress; ++address) {
        if (stopRequested_) {
            return false;
        }
        op.setText(kAddressLabel, QStringLiteral("Адрес:  ") + QString::number(address));
        if (address != options_.minAddress && !reopen(port, baud, true)) {
            advance(1);
            continue;
        }
        probe(port, speedIndex, address);
        advance(1);
    }
    return true;
}

bool Search::probe(const QString& port, int speedIndex, int address)
{
    QByteArray reply;
    const ObmenResult result = exchange_.obmen(std::move(exchange_.devicePort), kShownSpeed, false, false, false,
                                               ':' + QByteArray::number(address) + ";0;", &reply);
    if (result != ObmenResult::Success) {
        return false;
    }
    bool isNumber = false;
    const int typeCode = replyData(reply).toInt(&isNumber);
    if (!isNumber || !isKnownTypeCode(typeCode, exchange_.settings())) {
        return false;
    }
    // In range mode only the device asked may answer; in one-device mode
    // whoever is on the line answers address 0 with its own address.
    const QByteArray addressText = replyAddress(reply);
    if (!options_.oneDeviceMode && addressText != QByteArray::number(address)) {
        return false;
    }

    const SearchRow row{port, deviceSpeedList().value(speedIndex), QString::fromLatin1(addressText), QString()};
    rows_.append(row);
    if (hooks_.addRow) {
        hooks_.addRow(row);
    }
    if (reopen(port, row.speed.toInt(), false)) {
        poiskGetPriborType(static_cast<int>(rows_.size() - 1), address, typeCode);
    }
    return true;
}

void Search::poiskGetPriborType(int rowIndex, int address, int typeCode)
{
    QByteArray reply;
    const ObmenResult result = exchange_.obmen(std::move(exchange_.devicePort), kShownSpeed, false, true, false,
                                               ':' + QByteArray::number(address) + ";254;", &reply);
    if (result != ObmenResult::Success) {
        return;
    }
    DeviceSession& session = exchange_.session();
    session.versionText = QString::fromLatin1(replyData(reply));
    const VersionParts parts = parseVersion(session.versionText);
    session.familyMajVer = parts.family;
    session.versionTail = parts.tail;
    if (isRefusedFamily(parts.family)) {
        return;
    }
    detectPriborKind(typeCode, parts.family, exchange_.settings(), session);
    setSearchDetailedType(rowIndex);
}

void Search::setSearchDetailedType(int rowIndex)
{
    DeviceSession& session = exchange_.session();
    const QString type = detailedTypeText(session.kind, session.familyMajVer);
    rows_[rowIndex].type = type;
    if (hooks_.setRowType) {
        hooks_.setRowType(rowIndex, type);
    }
    if (!nothingFoundYet_) {
        return;
    }
    // The first device of the search becomes the connection settings: the
    // first row of the list.
    nothingFoundYet_ = false;
    const SearchRow& first = rows_.first();
    const int speedIndex = static_cast<int>(deviceSpeedList().indexOf(first.speed));
    bool isNumber = false;
    const int address = first.address.toInt(&isNumber);
    if (isNumber) {
        session.address = address;
        session.address0Allowed = address == 0;
    }
    session.shownSpeedIndex = speedIndex;
    if (hooks_.selectConnection) {
        hooks_.selectConnection(first, speedIndex);
    }
}

} // namespace velt
