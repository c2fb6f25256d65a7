#include "device/Connect.h"

#include "device/Identify.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

namespace velt {

namespace {

const QString kNoAnswer = QStringLiteral("Прибор не ответил.");
const QString kLinkCheck = QStringLiteral("Проверка связи");
const QString kTypeCheck = QStringLiteral("Проверка типа прибора");
const QString kBadFormat = QStringLiteral("Формат ответа прибора неверный.");
const QString kBadFormatTwoDevices =
    QStringLiteral("Формат ответа прибора неверный.\r\nВозможно два прибора подключены к одному порту, имеют "
                   "одинаковые адреса.");
const QString kForeignDevice =
    QStringLiteral("Данный прибор не относится к типу ВЕЛТ или ОРН. Изменить тип можно в ini-файле.");

// One run of the connection: the steps share the exchange, the window and
// the hooks.
class Connection {
public:
    Connection(Exchange& exchange, const ConnectRequest& request, const ConnectHooks& hooks)
        : exchange_(exchange), session_(exchange.session()), settings_(exchange.settings()), op_(exchange.op()),
          request_(request), hooks_(hooks)
    {
    }

    ConnectOutcome run();

private:
    // Sends a request with retries and messages; on failure reports no
    // answer and restores the link buttons. Nothing when it failed.
    std::optional<QByteArray> ask(const QByteArray& body, bool disableConnectionWrite);
    // A refused device: the type message, the error flag, controls disabled.
    void refuse(const QString& text);
    void enability(bool enable, bool enableWrite);
    bool readIdentity(int typeCode);
    // Publishes the identity as it stands now.
    void publish() { session_.setIdentity(identity_); }

    Exchange& exchange_;
    DeviceSession& session_;
    const Settings& settings_;
    Operator& op_;
    const ConnectRequest& request_;
    const ConnectHooks& hooks_;
    DeviceIdentity identity_;
    ConnectOutcome outcome_;
};

void Connection::enability(bool enable, bool enableWrite)
{
    if (hooks_.enability) {
        hooks_.enability(enable, enableWrite);
    }
}

std::optional<QByteArray> Connection::ask(const QByteArray& body, bool disableConnectionWrite)
{
    QByteArray reply;
    const ExchangeResult result = exchange_.transact(body, &reply);
    if (result == ExchangeResult::Success) {
        return reply;
    }
    if (result == ExchangeResult::NoAnswer) {
        op_.showMessage(kNoAnswer, kLinkCheck, MessageIcon::Error);
    }
    if (disableConnectionWrite) {
        op_.setEnabled(QStringLiteral("btnConnectionWrite"), false);
    }
    linkButtonsBackOn(op_);
    return std::nullopt;
}

void Connection::refuse(const QString& text)
{
    op_.showMessage(text, kTypeCheck, MessageIcon::Error);
    op_.setEnabled(QStringLiteral("btnConnectionWrite"), false);
    session_.errorFlag = true;
    enability(false, false);
    linkButtonsBackOn(op_);
}

// The reply of two devices answering together holds two "!" or two 0xFF bytes.
bool looksLikeTwoDevices(const QByteArray& reply)
{
    return reply.count('!') > 1 || reply.count('\xFF') > 1;
}

ConnectOutcome Connection::run()
{
    session_.address0Allowed = false;
    session_.memoryReadDone = false;
    session_.parametersRead = false;
    session_.relayDataRead = false;
    session_.readingsPreReadDone = false;
    // Whatever was read or shown belongs to the device connected before:
    // even at the same port and address another device may answer now. A
    // procedure reconnecting to its own device keeps what it read.
    if (!request_.procedureReconnect) {
        session_.forgetImages();
        if (hooks_.deviceForgotten) {
            hooks_.deviceForgotten();
        }
    }
    op_.setEnabled(QStringLiteral("btnSearch"), false);
    enability(false, false);
    identity_ = session_.identity();
    identity_.connected = false;
    identity_.typeCode = 0;
    publish();
    op_.setText(QStringLiteral("TForm1"), kWindowCaption);

    session_.address = request_.address;
    session_.selectedPortIndex = request_.portIndex;
    session_.shownSpeedIndex = request_.speedIndex;
    const QByteArray addressText = QByteArray::number(request_.address);
    op_.setProgress(10);
    const auto typeReply = ask(':' + addressText + ";0;", true);
    if (!typeReply) {
        return outcome_;
    }

    op_.setProgress(35);
    session_.connectionSpeedIndex = session_.shownSpeedIndex.load();

    bool isNumber = false;
    const int rawCode = replyData(*typeReply).toInt(&isNumber);
    if (!isNumber) {
        refuse(looksLikeTwoDevices(*typeReply) ? kBadFormatTwoDevices : kBadFormat);
        return outcome_;
    }
    const int typeCode = typeCodeOfReply(rawCode);
    if (!isKnownTypeCode(typeCode, settings_)) {
        refuse(kForeignDevice);
        return outcome_;
    }
    outcome_.typeCode = typeCode;
    identity_.typeCode = typeCode;

    identity_.connected = true;
    publish();
    op_.setText(QStringLiteral("TForm1"), kWindowCaptionConnected);
    op_.setVisible(QStringLiteral("edSetPriborType"), true);
    // The kind chooser is for a demonstration without a device.
    op_.setVisible(QStringLiteral("chbSetPriborType"), false);
    op_.setVisible(QStringLiteral("lbPriborTypeDemo"), false);
    op_.setText(QStringLiteral("lbPriborType"), QStringLiteral("Тип подключенного прибора"));

    if (request_.identityPageActive && !readIdentity(typeCode)) {
        return outcome_;
    }

    if (!request_.procedureReconnect && hooks_.reshapeForKind) {
        hooks_.reshapeForKind();
    }

    identity_.identified = true;
    publish();

    // The automatic memory read reports its failures itself; the connection
    // stands either way and shows no message box of the read.
    bool memoryRead = false;
    if (request_.readMemory) {
        MemoryPages pages;
        memoryRead = eepromRead(exchange_, {0, 100}, pages);
        if (memoryRead) {
            if (hooks_.memoryRead) {
                hooks_.memoryRead(pages);
            }
        } else {
            session_.errorFlag = false;
        }
    }
    op_.setProgress(100);
    QString message = QStringLiteral("Связь установлена.");
    if (memoryRead) {
        message += QStringLiteral(" Параметры прочитаны.");
    }
    if (!request_.enableMessages) {
        op_.setCaption(QStringLiteral("btnConnect"), QStringLiteral("OK, установлена!"), 13);
    }

    enability(true, memoryRead);
    op_.setVisible(QStringLiteral("gbConnectionKALM"), false);
    if (!request_.procedureReconnect && request_.enableMessages) {
        op_.showMessage(message, QStringLiteral("Установка связи"), MessageIcon::Information);
    }
    op_.setEnabled(QStringLiteral("btnSearch"), true);
    op_.setProgress(0);
    outcome_.completed = true;
    return outcome_;
}

// Version, family and temperature; false when the connection stops here.
bool Connection::readIdentity(int typeCode)
{
    const QByteArray addressText = QByteArray::number(request_.address);
    const auto versionReply = ask(':' + addressText + ";254;", false);
    if (!versionReply) {
        return false;
    }
    op_.setProgress(60);
    takeVersion(QString::fromLatin1(replyData(*versionReply)), identity_);
    publish();
    if (isRefusedFamily(identity_.familyMajVer)) {
        refuse(kForeignDevice);
        return false;
    }

    op_.setText(QStringLiteral("StatusBar:2"), identity_.versionText);
    const QByteArray suffix = detectDeviceKind(typeCode, identity_.familyMajVer, settings_, identity_);
    publish();
    const int entry = kindEntryIndex(identity_.kind, identity_.familyMajVer);
    if (hooks_.selectKindEntry) {
        hooks_.selectKindEntry(entry);
    }
    op_.setText(QStringLiteral("edSetPriborType"),
                QString::fromUtf8(deviceKindEntries()[static_cast<std::size_t>(entry)].name));

    // With no kind recognised the request carries no command; the device
    // does not answer it and the connection stops as for any silent device.
    const auto temperatureReply = ask(':' + addressText + suffix, false);
    if (!temperatureReply) {
        return false;
    }
    op_.setProgress(85);
    // A temperature that is no number leaves the panel empty; the device is
    // identified all the same.
    const auto celsius = parseTemperature(replyData(*temperatureReply));
    outcome_.temperatureText = celsius ? formatTemperature(*celsius) : QString();
    op_.setText(QStringLiteral("StatusBar:1"), outcome_.temperatureText);
    return true;
}

} // namespace

AddressRange connectAddressRange(bool factoryMode, bool address0Allowed)
{
    AddressRange range;
    if (factoryMode) {
        range = {0, 255};
    }
    if (address0Allowed) {
        range.min = 0;
    }
    return range;
}

QString connectAddressMessage(const AddressRange& range)
{
    return QStringLiteral("Сетевой адрес прибора должен лежать в пределах %1-%2!").arg(range.min).arg(range.max);
}

ConnectOutcome connectDevice(Exchange& exchange, const ConnectRequest& request, const ConnectHooks& hooks)
{
    Connection connection(exchange, request, hooks);
    return connection.run();
}

} // namespace velt
