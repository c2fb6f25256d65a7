/*
 * Scans the checked ports and speeds for devices, probing either address 0 once per speed or each
 * address of a range, and reports each device found through the hooks and rows(). run resets the
 * results, sets the progress step from the total probe count and prepares the window. It then
 * calls probePortAndSpeed for each port and speed, which reopens the port, waits for the line to
 * settle and calls probe per address. A device that answers is reopened and identified, and the
 * first identified one sets the session's connection settings. The session's operation token
 * carries the stop request, and finish restores the window both when the search ends and when it
 * is stopped.
 */
#include "device/Search.h"

#include "device/Connect.h"
#include "device/Identify.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/NetworkPort.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/NumberText.h"
#include "shell/Operator.h"

#include <cmath>

namespace velt {

namespace {

// The line settles for 390 ms after opening.
constexpr int kSettleMs = 390;

// Labels showing the port, speed and address being probed; finish clears all three.
const QString kPortLabel = QStringLiteral("lbSearchCurrentPort");
const QString kSpeedLabel = QStringLiteral("lbSearchCurrentSpeed");
const QString kAddressLabel = QStringLiteral("lbSearchCurrentAdres");

// Typed as every other number of the window: decimal, or "$" and hexadecimal.
std::optional<int> readAddress(const QString& text)
{
    // Only 1-254 is accepted, so 0 is refused here even though one-device mode probes address 0.
    const auto value = parseInteger64(text);
    if (!value || *value < kSearchAddressMin || *value > kSearchAddressMax) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// A raw TCP port's line speed is the server's own: the tool cannot change
// it, so probing it at several speeds would only repeat the same probe.
bool fixedSpeedPort(const QString& port)
{
    const auto address = parseNetworkPort(port);
    return address && address->scheme == NetworkScheme::RawTcp;
}

} // namespace

// Equal bounds pass, giving a range of one address. On any failure, *min and *max are left as they
// were.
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
    exchange_.session().beginOperation();
    exchange_.session().searchRunning = true;
}

void Search::requestStop()
{
    // This only cancels the session's operation. The search notices it at its next stopRequested
    // check, so an exchange already under way completes first.
    exchange_.session().cancelOperation();
}

bool Search::stopRequested() const
{
    return exchange_.session().operationToken().cancelled();
}

void Search::run(const SearchOptions& options)
{
    options_ = options;
    rows_.clear();
    nothingFoundYet_ = true;
    progress_ = 0.0;
    exchange_.op().setProgress(0);

    // A port whose speed the server sets is probed once, at the speed shown
    // in cbSpeed when it is checked (the one the user expects the line at),
    // else at the first checked one.
    const int shown = exchange_.session().shownSpeedIndex;
    // If cbSpeed's index is not among the checked ones, the first checked index is used. With no
    // speed checked, speedsOf returns the empty list anyway.
    const int oneSpeed = options_.speedIndexes.contains(shown) ? shown : options_.speedIndexes.value(0);
    const auto speedsOf = [this, oneSpeed](const QString& port) {
        return fixedSpeedPort(port) && !options_.speedIndexes.isEmpty() ? QList<int>{oneSpeed} : options_.speedIndexes;
    };
    qsizetype probes = 0;
    for (const QString& port : options_.ports) {
        // Example: a serial port with three checked speeds plus a raw TCP port, range 1-5, gives
        // (3 + 1) × 5 = 20 probes, so each probe advances 5%.
        probes += speedsOf(port).size() * (options_.oneDeviceMode ? 1 : options_.maxAddress - options_.minAddress + 1);
    }
    // With nothing to probe, the step is 0 and the bar stays at 0.
    step_ = probes > 0 ? 100.0 / static_cast<double>(probes) : 0.0;

    prepareWindow();
    for (const QString& port : options_.ports) {
        const QList<int> speeds = speedsOf(port);
        // The list is shorter only for a fixed-speed port with two or more speeds checked, so
        // speeds.first() exists here.
        if (speeds.size() < options_.speedIndexes.size()) {
            exchange_.op().showMessage(
                QStringLiteral("Скорость линии порта %1 задаёт сервер: поиск на нём идёт на одной скорости, %2.")
                    .arg(port, deviceSpeedList().value(speeds.first())),
                QStringLiteral("Поиск"), MessageIcon::Information);
        }
        for (const int speedIndex : speeds) {
            // A false return means a stop was requested; finish still runs to restore the window.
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
    // The port held through the whole search is released before the window is restored.
    exchange_.releasePort(false);
    Operator& op = exchange_.op();
    op.setText(kPortLabel, QString());
    op.setText(kSpeedLabel, QString());
    op.setText(kAddressLabel, QString());
    exchange_.session().searchRunning = false;
    // The result list's title says when a search found nothing.
    op.setText(QStringLiteral("lbPortList"), rows_.isEmpty() ? kNothingFound : kFoundTitle);
    op.setEnabled(QStringLiteral("gbSearchOptions"), true);
    linkButtonsBackOn(op);
    op.setEnabled(QStringLiteral("btnConnectionWrite"), false);
    op.setVisible(QStringLiteral("gbSearch"), false);
    op.setVisible(QStringLiteral("gbConnection"), true);
}

void Search::advance(int steps)
{
    // Progress accumulates in double and is rounded at each step, so fractions are not lost. With
    // a step of 33.33, two steps show 67 and three show 100.
    progress_ += step_ * steps;
    exchange_.op().setProgress(static_cast<int>(std::lround(progress_)));
}

bool Search::waitBeforeProbing()
{
    // False when the wait fails or a stop has been requested by its end.
    return exchange_.session().wait(kSettleMs) && !stopRequested();
}

// Opening sets the normal time-out of the speed, which the identity read of
// a device found keeps; every probe is given the search time-out.
bool Search::reopen(const QString& port, int baud)
{
    return exchange_.holdPort(port, baud, false, false);
}

bool Search::probePortAndSpeed(const QString& port, int speedIndex)
{
    if (stopRequested()) {
        return false;
    }
    const QString speed = deviceSpeedList().value(speedIndex);
    const int baud = speed.toInt();
    Operator& op = exchange_.op();
    op.setText(kPortLabel, QStringLiteral("Порт:  ") + port);
    op.setText(kSpeedLabel, QStringLiteral("Скорость:  ") + speed);
    op.setText(kAddressLabel, QString());

    // One probe per speed in one-device mode, else one per address. A port that cannot be opened
    // advances by the whole share, so the bar still reaches its total.
    const int share = options_.oneDeviceMode ? 1 : options_.maxAddress - options_.minAddress + 1;
    const auto lineSpeed = lineSpeedOf(baud);
    // Speeds missing from the line-speed table fall back to the exchange's normal reply time-out.
    searchTimeoutMs_ = lineSpeed ? lineSpeed->searchTimeoutMs : exchange_.replyTimeoutMs(false);
    if (!reopen(port, baud)) {
        advance(share);
        // A port that fails to open at this speed is not a stop; the search goes on with the next
        // speed.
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
        if (stopRequested()) {
            return false;
        }
        op.setText(kAddressLabel, QStringLiteral("Адрес:  ") + QString::number(address));
        // The first address uses the opening done above, and each later address reopens the port.
        // An address whose reopening fails is skipped but still counted in the progress.
        if (address != options_.minAddress && !reopen(port, baud)) {
            advance(1);
            continue;
        }
        // Whether a device answered does not change the loop; found devices are recorded inside
        // probe.
        probe(port, speedIndex, address);
        advance(1);
    }
    return true;
}

bool Search::probe(const QString& port, int speedIndex, int address)
{
    QByteArray reply;
    // The request is :<address>;0; (e.g. :5;0;), sent without retry or messages and with the
    // speed's search time-out.
    const ExchangeResult result =
        exchange_.transact(':' + QByteArray::number(address) + ";0;", &reply,
                           {.retry = false, .showMessages = false, .heldPort = true, .timeoutMs = searchTimeoutMs_});
    if (result != ExchangeResult::Success) {
        return false;
    }
    bool isNumber = false;
    const int typeCode = replyData(reply).toInt(&isNumber);
    // The reply's data must be an integer type code known to the settings; anything else counts as
    // no device.
    if (!isNumber || !isKnownTypeCode(typeCode, exchange_.settings())) {
        return false;
    }
    // In range mode only the device asked may answer; in one-device mode
    // whoever is on the line answers address 0 with its own address.
    const QByteArray addressText = replyAddress(reply);
    // In range mode, a probe of address 5 must get back exactly the address text 5.
    if (!options_.oneDeviceMode && addressText != QByteArray::number(address)) {
        return false;
    }

    // The address column holds the reply's own address text; the type column stays empty until the
    // device is identified.
    const SearchRow row{port, deviceSpeedList().value(speedIndex), QString::fromLatin1(addressText), QString()};
    rows_.append(row);
    if (hooks_.addRow) {
        hooks_.addRow(row);
    }
    // The device is reopened at the row's speed before the identity read. If reopening fails, the
    // row keeps an empty type, but probe still reports a find.
    if (reopen(port, row.speed.toInt())) {
        identifyFound(static_cast<int>(rows_.size() - 1), address, typeCode);
    }
    return true;
}

void Search::identifyFound(int rowIndex, int address, int typeCode)
{
    QByteArray reply;
    // Unlike the probe, this uses transact's defaults apart from messages off and the held port,
    // so no search time-out. In one-device mode it asks address 0 again, not the address from the
    // reply.
    const ExchangeResult result = exchange_.transact(':' + QByteArray::number(address) + ";254;", &reply,
                                                     {.showMessages = false, .heldPort = true});
    if (result != ExchangeResult::Success) {
        return;
    }
    // The identity read becomes the session's current device, as the
    // window's state did: connecting afterwards sets it again.
    DeviceSession& session = exchange_.session();
    DeviceIdentity identity = session.identity();
    takeVersion(QString::fromLatin1(replyData(reply)), identity);
    // A refused family is still stored as the session identity, but it gets no kind detection and
    // no type text, so its row's type stays empty.
    if (!isRefusedFamily(identity.familyMajVer)) {
        detectDeviceKind(typeCode, identity.familyMajVer, exchange_.settings(), identity);
    }
    session.setIdentity(identity);
    if (isRefusedFamily(identity.familyMajVer)) {
        return;
    }
    setSearchDetailedType(rowIndex);
}

void Search::setSearchDetailedType(int rowIndex)
{
    DeviceSession& session = exchange_.session();
    const DeviceIdentity identity = session.identity();
    const QString type = detailedTypeText(identity.kind, identity.familyMajVer);
    rows_[rowIndex].type = type;
    if (hooks_.setRowType) {
        hooks_.setRowType(rowIndex, type);
    }
    // Only the first identified device sets the connection; later ones only fill in their type
    // column.
    if (!nothingFoundYet_) {
        return;
    }
    // The first device of the search becomes the connection settings: the
    // first row of the list.
    nothingFoundYet_ = false;
    // The connection comes from the list's first row. That is the row just identified, unless an
    // earlier row's identity read failed.
    const SearchRow& first = rows_.first();
    const int speedIndex = static_cast<int>(deviceSpeedList().indexOf(first.speed));
    bool isNumber = false;
    const int address = first.address.toInt(&isNumber);
    // A non-numeric address text leaves both session fields unchanged. address0Allowed becomes
    // true only for a device that answered as address 0.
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
