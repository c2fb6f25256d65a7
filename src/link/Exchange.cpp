#include "link/Exchange.h"

#include "link/Frame.h"
#include "link/PortAccess.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <thread>

namespace velt {

namespace {

QString openStepCaption(OpenStep step)
{
    switch (step) {
    case OpenStep::Open:
        return QStringLiteral("Открытие порта");
    case OpenStep::ReadSettings:
        return QStringLiteral("Определеие текущих параметров порта");
    case OpenStep::Configure:
        return QStringLiteral("Конфигурирование порта");
    case OpenStep::ClearDtr:
        return QStringLiteral("Сброс DTR");
    case OpenStep::SetRts:
        return QStringLiteral("Установка RTS");
    case OpenStep::QueueSizes:
        return QStringLiteral("Установка размеров буфера порта");
    case OpenStep::None:
        break;
    }
    return {};
}

// What a failed try leaves behind: its result and the message shown for it
// (no text: nothing is shown).
struct TryFailure {
    ExchangeResult result = ExchangeResult::NoAnswer;
    QString text;
    QString caption;
    bool endsExchange = false; // device error verdicts are not retried
};

const QString kWriteCaption = QStringLiteral("Запись данных в порт");
const QString kReadCaption = QStringLiteral("Чтение данных из порта");

TryFailure writeFailure(IoStatus status)
{
    switch (status) {
    case IoStatus::CannotStart:
        return {ExchangeResult::Failed, QStringLiteral("Ошибка записи (1)"), kWriteCaption};
    case IoStatus::CompletionUnknown:
        return {ExchangeResult::Failed, QStringLiteral("Ошибка записи (2)"), kWriteCaption};
    case IoStatus::TimedOut:
        return {ExchangeResult::Failed, QStringLiteral("Ошибка записи (3)"), kWriteCaption};
    case IoStatus::WaitFailed:
    case IoStatus::Ok:
        break;
    }
    return {ExchangeResult::Failed, QStringLiteral("Ошибка записи (4)"), kWriteCaption};
}

// Read failures: the first of each numbered pair is the event wait, the
// second the read itself; a time-out is no answer and says nothing.
TryFailure readFailure(IoStatus status, bool eventWait)
{
    const int base = eventWait ? 1 : 4;
    int number = base + 2;
    switch (status) {
    case IoStatus::TimedOut:
        return {ExchangeResult::NoAnswer, {}, {}};
    case IoStatus::CannotStart:
        number = base;
        break;
    case IoStatus::CompletionUnknown:
        number = base + 1;
        break;
    case IoStatus::WaitFailed:
    case IoStatus::Ok:
        break;
    }
    return {ExchangeResult::Failed, QStringLiteral("Ошибка чтения (%1)").arg(number), kReadCaption};
}

TryFailure verdictFailure(const ReplyCheck& check)
{
    switch (check.verdict) {
    case ReplyVerdict::ChecksumWrong:
        return {ExchangeResult::Failed, QStringLiteral("Контрольная сумма не верна"),
                QStringLiteral("Проверка контрольной суммы команды")};
    case ReplyVerdict::ErrorCodeUnreadable:
        return {ExchangeResult::Failed, QStringLiteral("Не удалось прочитать код ошибки"),
                QStringLiteral("Декодирование кода ошибки"), true};
    case ReplyVerdict::DeviceError:
        return {ExchangeResult::Failed,
                QStringLiteral("Прибор сообщает об ошибке! Код ошибки ") + QString::number(check.errorCode),
                QStringLiteral("Декодирование кода ошибки"), true};
    case ReplyVerdict::NoAnswer:
    case ReplyVerdict::Valid:
        break;
    }
    return {ExchangeResult::NoAnswer, {}, {}};
}

QString logLine(const QByteArray& frame, const QByteArray& received)
{
    QString line = QString::fromLatin1(frame) + QLatin1Char(' ') + QString::fromLatin1(received);
    return line.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

} // namespace

Exchange::Exchange(DeviceSession& session, const Settings& settings, Operator& op, LineMaker maker)
    : session_(session), settings_(settings), op_(op), maker_(std::move(maker))
{
}

Exchange::~Exchange()
{
    releasePort(false);
    releasePort(true);
}

Exchange::Exchange(Exchange&&) noexcept = default;

std::unique_ptr<SerialLine> Exchange::openPort(const QString& name, qint32 baud, bool calibrator, bool showMessages)
{
    // Serial I/O blocks: it belongs to a worker, never to the window.
    Q_ASSERT_X(QThread::currentThread() != session_.windowThread.load(), "Exchange::openPort",
               "a port is opened on the window thread");
    std::unique_ptr<SerialLine> line = maker_ ? maker_(name) : makeSystemSerialLine(name);
    QString errorText;
    const OpenStep failed = line->open(name, baud, &errorText);
    // The time-out is set once the line settings are in place, before the
    // modem lines; a failure after that still leaves it set.
    if (failed == OpenStep::None || failed == OpenStep::ClearDtr || failed == OpenStep::SetRts ||
        failed == OpenStep::QueueSizes) {
        if (const auto speed = lineSpeedOf(baud)) {
            if (!calibrator) {
                deviceTimeoutMs_ = speed->deviceTimeoutMs;
            } else if (speed->calibratorTimeoutMs != 0) {
                calibratorTimeoutMs_ = speed->calibratorTimeoutMs;
            }
        }
    }
    if (failed != OpenStep::None) {
        // The system's "Permission denied" tells nobody what to do about it;
        // a port held by another program is refused that way, too, and keeps
        // the system's text.
        if (line->openFault() == OpenFault::NoPermission) {
            if (const QString problem = portPermissionProblem(name); !problem.isEmpty()) {
                errorText = problem;
            }
        }
        line->close();
        if (showMessages) {
            op_.showMessage(errorText, openStepCaption(failed), MessageIcon::Error);
        }
        return nullptr;
    }
    return line;
}

bool Exchange::holdPort(const QString& name, qint32 baud, bool calibrator, bool showMessages)
{
    releasePort(calibrator);
    held(calibrator) = openPort(name, baud, calibrator, showMessages);
    return held(calibrator) != nullptr;
}

bool Exchange::holdsPort(bool calibrator) const
{
    return (calibrator ? calibratorPort_ : devicePort_) != nullptr;
}

void Exchange::releasePort(bool calibrator)
{
    if (auto& port = held(calibrator)) {
        port->close();
        port.reset();
    }
}

std::unique_ptr<SerialLine> Exchange::openForExchange(const ExchangeOptions& options)
{
    if (options.heldPort && holdsPort(options.calibrator)) {
        return std::move(held(options.calibrator));
    }
    const bool calibrator = options.calibrator;
    const QString name = calibrator ? session_.calibratorPort.get() : session_.currentPort();
    const QStringList& speeds = calibrator ? calibratorSpeedList() : deviceSpeedList();
    int index = calibrator ? session_.calibratorSpeedIndex.load()
                           : (options.speedIndex == kShownSpeed ? session_.shownSpeedIndex.load() : options.speedIndex);
    if (index < 0 || index >= speeds.size()) {
        index = kDefaultSpeedIndex;
    }
    auto port = openPort(name, speeds.at(index).toInt(), calibrator, true);
    if (!port) {
        session_.errorFlag = true;
        linkButtonsBackOn(op_, calibrator ? LinkButtons::Calibrator : LinkButtons::All);
    }
    return port;
}

int Exchange::scaledTimeout(int ms) const
{
    const double asked = settings_.replyTimeoutScale;
    const double scale = asked >= 0.0 && asked <= 1.0 ? asked : 1.0; // a time-out is never lengthened
    return std::max(1, static_cast<int>(std::lround(ms * scale)));
}

// The command delay counts from the end of the line's previous try, so the
// work done since (opening and setting up the port) is part of it rather
// than added to it. A cancelled operation does not wait, but the request
// still goes: callers look at their cancel request between exchanges.
void Exchange::waitCommandDelay(Clock::time_point since) const
{
    using namespace std::chrono;
    constexpr auto kStep = milliseconds(10); // short enough to notice a cancel
    const auto delay = duration<double, std::milli>(settings_.delayBetweenCommands * session_.waitScale.load());
    const Clock::time_point due = since + duration_cast<Clock::duration>(delay);
    const CancelToken token = session_.operationToken();
    for (auto left = due - Clock::now(); left > Clock::duration::zero() && !token.cancelled();
         left = due - Clock::now()) {
        std::this_thread::sleep_for(std::min<Clock::duration>(left, kStep));
    }
}

ExchangeResult Exchange::transact(const QByteArray& requestBody, QByteArray* reply, const ExchangeOptions& options)
{
    reply->clear();
    // When this is the line's first use, its delay counts from here.
    std::optional<Clock::time_point>& lineFree = options.calibrator ? calibratorLineFree_ : deviceLineFree_;
    const Clock::time_point start = Clock::now();
    std::unique_ptr<SerialLine> port = openForExchange(options);
    if (!port) {
        return ExchangeResult::Failed;
    }

    const int timeout = scaledTimeout(options.timeoutMs.value_or(replyTimeoutMs(options.calibrator)));
    const QByteArray frame = buildFrame(requestBody);
    TryFailure failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        session_.errorFlag = false;
        waitCommandDelay(lineFree.value_or(start));
        failure = TryFailure{};
        QString purgeError;
        qint64 written = 0;
        QByteArray received;
        IoStatus status = IoStatus::Ok;
        if (!port->purge(&purgeError)) {
            failure = {ExchangeResult::Failed, purgeError, QStringLiteral("Очистка очереди приёма/передачи порта")};
        } else if ((status = port->write(frame, timeout, &written)) != IoStatus::Ok) {
            failure = writeFailure(status);
        } else if (written != frame.size()) {
            failure = {ExchangeResult::Failed, QStringLiteral("Ошибка записи"), kWriteCaption};
        } else if ((status = port->waitForCr(timeout)) != IoStatus::Ok) {
            failure = readFailure(status, true);
        } else if ((status = port->readQueued(timeout, &received)) != IoStatus::Ok) {
            failure = readFailure(status, false);
        } else {
            // A reception longer than the buffer keeps its tail: the reply is
            // what ends with the CR that was waited for.
            if (received.size() > kReceptionLimit) {
                received = received.right(kReceptionLimit);
            }
            if (session_.exchangeLogEnabled && session_.readingsRunning) {
                session_.appendExchangeLog(logLine(frame, received));
            }
            const ReplyCheck check = checkReply(received, settings_.showDeviceErrorCodes);
            if (check.verdict == ReplyVerdict::Valid) {
                port->close();
                lineFree = Clock::now();
                *reply = check.reply;
                return ExchangeResult::Success;
            }
            failure = verdictFailure(check);
        }
        session_.errorFlag = true;
        if (!options.retry || failure.endsExchange) {
            break;
        }
        lineFree = Clock::now(); // the next try waits the delay from here
    }
    if (options.showMessages && !failure.caption.isEmpty()) {
        op_.showMessage(failure.text, failure.caption, MessageIcon::Error);
    }
    port->close();
    lineFree = Clock::now();
    return failure.result;
}

bool Exchange::transactWithCalibrator(const QByteArray& requestBody, QByteArray* reply, ExchangeResult* resultOut,
                                      ExchangeOptions options)
{
    options.calibrator = true;
    options.heldPort = true;
    const ExchangeResult result = transact(requestBody, reply, options);
    releasePort(true);
    if (resultOut) {
        *resultOut = result;
    }
    if (result == ExchangeResult::Success) {
        return false;
    }
    if (result == ExchangeResult::NoAnswer && options.showMessages) {
        op_.showMessage(QStringLiteral("КАЛМ не ответил."), QStringLiteral("Проверка связи"), MessageIcon::Error);
    }
    reply->clear();
    session_.errorFlag = true;
    return true;
}

} // namespace velt
