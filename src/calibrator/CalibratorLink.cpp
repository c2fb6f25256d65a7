/*
 * Drives a calibrator over the shared device exchange. A connect asks for the calibrator's model
 * code and accepts only the two codes configured in the settings. Readings are requested and
 * parsed into numbers, and output values are entered as a sequence of key requests. setOutput and
 * generatePointCurrent turn a value text into key presses through keyInOutput, which connects
 * first and keys only for the KALM7000 code. measureOutputCurrent reads while the output settles,
 * then averages a set of samples into a session slot. Failures set the session's errorFlag, which
 * later calls check first, and a pending cancel request is answered through askFinish before going
 * on.
 */
#include "calibrator/CalibratorLink.h"

#include "link/Frame.h"
#include "shell/DeviceSession.h"
#include "shell/NumberText.h"
#include "shell/Operator.h"
#include "shell/StepStatus.h"
#include "shell/Settings.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velt {

namespace {

const QString kLinkCheck = QStringLiteral("Проверка связи");
const QString kTypeCheck = QStringLiteral("Проверка типа прибора");
const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kNotANumber = QStringLiteral("Измеренное значение, полученное из КАЛМ, не является числом");

// Error texts of the two models, appended to "КАЛМ сообщает об ошибке №" + n.
struct ErrorSuffix {
    bool kalm7000;
    int number;
    const char* suffix;
};
// A model and number pair that has no row gives no suffix, and the message then ends at the
// number.
constexpr ErrorSuffix kErrorSuffixes[] = {
    {true, 1, ". Прибор неисправен и требует ремонта."},
    {true, 2, ". Переполнение."},
    {true, 3, ". Неверная  контрольная  сумма  при  чтении  чисел  из  ППЗУ."},
    {false, 5, ". Адрес больше допустимого."},
    {false, 6, ". Неверная контрольная сумма."},
    {false, 7, ". Запрашиваемые данные не готовы."},
    {false, 8, ". Запись запрещена."},
    {false, 9, ". Ошибка записи."},
    {false, 12, ". Обрыв датчика."},
};

// Rows are tried in table order and the first match wins. Example: a model equal to
// deviceTypeKalm390 with number 12 gives ". Обрыв датчика.", while the same model with number 1
// gives an empty suffix.
QString errorSuffix(int model, int number, const Settings& settings)
{
    for (const ErrorSuffix& row : kErrorSuffixes) {
        const int code = row.kalm7000 ? settings.deviceTypeKalm7000 : settings.deviceTypeKalm390;
        if (model == code && number == row.number) {
            return QString::fromUtf8(row.suffix);
        }
    }
    return {};
}

// The index is the point code. Codes 0 and 2 give the same 4 mA point, and codes 1 and 4 give the
// same 20 mA point. The value texts use a point as the separator, which toNumber accepts.
constexpr CalibratorPoint kPoints[] = {
    {"4.000", "тока 4 мА."},   // 0
    {"20.000", "тока 20 мА."}, // 1
    {"4.000", "тока 4 мА."},   // 2
    {"12.000", "тока 12 мА."}, // 3
    {"20.000", "тока 20 мА."}, // 4
};

// The calibrator's numbers carry a point; the locale's separator is put in
// its place before the conversion, so both read the same. A reading is kept
// in single precision: one beyond it (or "nan", "inf") is no number.
std::optional<double> toNumber(QString text)
{
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    const auto value = numberOfText(text.trimmed(), NumberForm::Real);
    // Example: "1e39" converts to a double but exceeds the float maximum, so it is refused as no
    // number.
    if (value && std::fabs(*value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return value;
}

QString logStamp()
{
    // Example: "[14:03:09]", which prefixes each line added to a log memo.
    return QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']');
}

QString fixed4(double value)
{
    // Four decimals in the current locale. Example: 4.0 gives "4,0000" under a Russian locale.
    return QLocale().toString(value, 'f', 4);
}

} // namespace

long long thousandthsOf(double value)
{
    const double scaled = value * 1000.0;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // Values arrive as decimal text: a fraction within rounding noise of one
    // half is the half itself, and a half rounds down.
    constexpr double kNoise = 1e-6;
    // Example: 4.0 gives 4000. 12.0005 scales to about 12000.5, whose fraction is within the noise
    // of one half, so it stays 12000. 12.0006 gives 12001.
    return static_cast<long long>(fraction > 0.5 + kNoise ? whole + 1.0 : whole);
}

int digitKeyCount(double value)
{
    // Negative values count as 0. The digit count of the thousandths is clamped to 1..5. Example:
    // 4.000 gives 4000, which is 4 keys, and 20.000 gives 5. 123.456 gives 123456, whose 6 digits
    // are clamped to 5 positions.
    const long long n = thousandthsOf(value);
    const int digits = static_cast<int>(QByteArray::number(std::max(0LL, n)).size());
    return std::clamp(digits, 1, 5);
}

// Position indexes the decimal digits of the thousandths, and the digit value indexes
// kKeyCodeTable. A position out of range, or a digit equal to the one before it, gives -1, and
// keyIn then sends only the follow-up for it. Example: 20000 gives codes at positions 0 and 1,
// then -1 for positions 2 to 4.
int digitKeyCode(int position, double value)
{
    const QByteArray digits = QByteArray::number(std::max(0LL, thousandthsOf(value)));
    if (position < 0 || position >= digits.size()) {
        return -1;
    }
    if (position > 0 && digits.at(position) == digits.at(position - 1)) {
        return -1;
    }
    return kKeyCodeTable.at(static_cast<std::size_t>(digits.at(position) - '0'));
}

QString calibratorModelName(int modelCode, const Settings& settings)
{
    // The KALM7000 code is checked first, so if both configured codes are equal it gives that
    // name. An unknown code gives an empty string.
    if (modelCode == settings.deviceTypeKalm7000) {
        return QStringLiteral("КАЛМ7000");
    }
    if (modelCode == settings.deviceTypeKalm390) {
        return QStringLiteral("КАЛМ390");
    }
    return {};
}

std::optional<CalibratorPoint> calibratorPoint(int pointCode)
{
    // An out-of-range code gives no point, and generatePointCurrent turns that into errorFlag.
    if (pointCode < 0 || pointCode >= static_cast<int>(std::size(kPoints))) {
        return std::nullopt;
    }
    return kPoints[pointCode];
}

CalibratorLink::CalibratorLink(Exchange& exchange, CalibratorHooks hooks)
    : exchange_(exchange), session_(exchange.session()), settings_(exchange.settings()), op_(exchange.op()),
      hooks_(std::move(hooks)), enableMessages_(settings_.enableMessages)
{
}

QByteArray CalibratorLink::requestPrefix() const
{
    // Example: address 3 gives ":3;". The address is loaded on each request, so a change reaches
    // the next request.
    return ':' + QByteArray::number(session_.calibratorAddress.load()) + ';';
}

bool CalibratorLink::connectCalibrator()
{
    op_.setEnabled(QStringLiteral("btnSearch"), false);
    // Cleared first, so every refusal below leaves the calibrator marked as not connected.
    session_.calibratorConnected = false;
    exchange_.releasePort(true);
    op_.setProgress(5);
    op_.setProgress(40);

    QByteArray reply;
    // The reply's data field is read as the model code. A failed transaction shows a message here
    // only for NoAnswer.
    lastResult_ = exchange_.transact(requestPrefix() + "0;", &reply, {.calibrator = true});
    if (lastResult_ != ExchangeResult::Success) {
        if (lastResult_ == ExchangeResult::NoAnswer) {
            // The calibrator is named: the device on the other port may be fine.
            op_.showMessage(QStringLiteral("КАЛМ не ответил."), kLinkCheck, MessageIcon::Error);
        }
        linkButtonsBackOn(op_);
        return false;
    }

    if (hooks_.refreshPage) {
        hooks_.refreshPage();
    }
    op_.setProgress(100);
    bool isNumber = false;
    const int model = replyData(reply).trimmed().toInt(&isNumber);
    if (!isNumber) {
        op_.showMessage(QStringLiteral("Формат ответа прибора неверный."), kTypeCheck, MessageIcon::Error);
        session_.errorFlag = true;
        op_.setEnabled(QStringLiteral("btnConnectionWrite"), false);
        linkButtonsBackOn(op_);
        return false;
    }
    // Stored even when the code is not one of the two models, so interpretReplyValue later finds
    // no suffix for it.
    session_.calibratorModel = model;
    if (model != settings_.deviceTypeKalm7000 && model != settings_.deviceTypeKalm390) {
        op_.showMessage(QStringLiteral("Данный прибор не относится к типам КАЛМ7000, КАЛМ390. Изменить тип можно в "
                                       "ini-файле."),
                        kTypeCheck, MessageIcon::Error);
        session_.errorFlag = true;
        op_.setEnabled(QStringLiteral("btnConnectionWrite"), false);
        // The search button was disabled above: the link buttons come back
        // here too, as after every other refusal.
        linkButtonsBackOn(op_);
        return false;
    }

    session_.calibratorConnected = true;
    // With messages off, the button caption reports the link. With messages on, a message is shown
    // only outside a procedure. In every other case the caption timer hook runs, if one is set.
    if (!enableMessages_) {
        op_.setCaption(QStringLiteral("btnConnectKALM"), QStringLiteral("OK, установлена!"), 13);
    }
    if (enableMessages_ && !servesProcedure_) {
        op_.showMessage(QStringLiteral("Связь установлена."), QStringLiteral("Установка связи"),
                        MessageIcon::Information);
    } else if (hooks_.startCaptionTimer) {
        hooks_.startCaptionTimer();
    }
    linkButtonsBackOn(op_);
    if (hooks_.refreshPage) {
        hooks_.refreshPage();
    }
    return true;
}

bool CalibratorLink::askFinish()
{
    // Without a hook the answer is yes, so a cancel request finishes the operation.
    return !hooks_.askFinish || hooks_.askFinish();
}

bool CalibratorLink::send(const QByteArray& fields, QByteArray* reply, const ExchangeOptions& options)
{
    // true exactly when transactWithCalibrator gives false. Callers treat true as a reply to
    // interpret, and lastResult_ keeps the outcome either way.
    return !exchange_.transactWithCalibrator(requestPrefix() + fields, reply, &lastResult_, options);
}

std::optional<double> CalibratorLink::readMeasuredValue()
{
    // Each reading reconnects, so the model is checked again before every request.
    connectCalibrator();
    if (session_.errorFlag) {
        // errorFlag set without a cancel request gives no reading. With a cancel request the user
        // is asked, and a choice to continue reads anyway.
        if (!session_.run.cancelRequested()) {
            return std::nullopt;
        }
        if (askFinish()) {
            return std::nullopt;
        }
        session_.run.goOn();
    }
    QByteArray reply;
    if (!send("1;1;", &reply)) {
        return std::nullopt;
    }
    return interpretReplyValue(reply, true);
}

std::optional<double> CalibratorLink::interpretReplyValue(const QByteArray& reply, bool expectNumber)
{
    const QByteArray field = replyData(reply);
    // A "$" field is an error number. Text after "$" that is not a number reads as 0, which for a
    // known model clears errorFlag as a report of no error. Example: "$12" from the KALM390 code
    // gives "КАЛМ сообщает об ошибке №12. Обрыв датчика.".
    if (field.startsWith('$')) {
        const int number = field.mid(1).toInt();
        const int model = session_.calibratorModel;
        const bool knownModel = model == settings_.deviceTypeKalm7000 || model == settings_.deviceTypeKalm390;
        QString text = QStringLiteral("КАЛМ сообщает об ошибке №") + QString::number(number);
        session_.errorFlag = true;
        if (number == 0 && knownModel) {
            session_.errorFlag = false;
        } else {
            text += errorSuffix(model, number, settings_);
        }
        if (expectNumber) {
            // No reading came back, whatever the number: the reading failed.
            op_.showMessage(kNotANumber, kErrorCaption, MessageIcon::Error);
            session_.errorFlag = true;
            return std::nullopt;
        }
        if (session_.errorFlag) {
            op_.showMessage(text, kErrorCaption, MessageIcon::Error);
            return std::nullopt;
        }
        return 0.0;
    }
    // Replies to key requests carry no reading: any field other than an error gives 0.0 without
    // parsing.
    if (!expectNumber) {
        return 0.0;
    }
    const auto value = toNumber(QString::fromLatin1(field));
    if (!value) {
        op_.showMessage(kNotANumber, kErrorCaption, MessageIcon::Error);
        session_.errorFlag = true;
    }
    return value;
}

bool CalibratorLink::pressKey(int code)
{
    QByteArray reply;
    if (!send("11;37;0;1;" + QByteArray::number(code) + ';', &reply, keyRequests_)) {
        return false;
    }
    // Recorded only after the request got a reply. An error in that reply is shown and sets
    // errorFlag, but pressKey still returns true.
    keysSent_.append(code);
    interpretReplyValue(reply, false);
    return true;
}

bool CalibratorLink::followUp()
{
    QByteArray reply;
    if (!send("11;469;1;1;1;", &reply, keyRequests_)) {
        return false;
    }
    interpretReplyValue(reply, false);
    return true;
}

bool CalibratorLink::keyIn(CalibratorMode mode, double value, bool skipSetup)
{
    // Cleared first, so keysSent_ holds only this entry's keys.
    keysSent_.clear();
    QByteArray reply;
    // The current-mode setup is two fixed requests, then Enter with a follow-up twice. Any failed
    // send stops the entry at once.
    if (!skipSetup && mode == CalibratorMode::Current) {
        for (const QByteArray& fields : {QByteArrayLiteral("11;328;1;3;0;"), QByteArrayLiteral("11;469;1;1;2;")}) {
            if (!send(fields, &reply, keyRequests_)) {
                return false;
            }
            interpretReplyValue(reply, false);
        }
        for (int i = 0; i < 2; ++i) {
            if (!pressKey(kKeyEnter) || !followUp()) {
                return false;
            }
        }
    }

    const int pushes = digitKeyCount(value);
    // Example: 4.000 keys "4" and "0", then sends only follow-ups for positions 2 and 3, then ends
    // with Enter.
    for (int position = 0; position < pushes; ++position) {
        const int code = digitKeyCode(position, value);
        if (code != -1 && !pressKey(code)) {
            return false;
        }
        if (!followUp()) {
            return false;
        }
    }
    return pressKey(kKeyEnter) && followUp();
}

int CalibratorLink::keyInOutput(CalibratorMode mode, double value, bool skipSetup)
{
    keysSent_.clear();
    // A calibrator that did not answer or is not one of the two models has
    // been reported by the connect; nothing is keyed in and the set fails.
    if (!connectCalibrator()) {
        exchange_.releasePort(true);
        return -1;
    }
    if (session_.calibratorModel != settings_.deviceTypeKalm7000) {
        // The other model is set by hand; the program carries on.
        exchange_.releasePort(true);
        return 0;
    }
    // Whether a key request whose reply did not come was taken is not
    // known. The mode setup starts the keyboard afresh, so the whole entry
    // is keyed in once more from the setup instead; only that second entry
    // reports its failure.
    const bool canStartAfresh = mode == CalibratorMode::Current;
    // The first entry sends no retries and shows no messages when a second entry is possible. The
    // second entry always starts from the setup.
    keyRequests_ = {.retry = false, .showMessages = !canStartAfresh};
    bool keyed = keyIn(mode, value, skipSetup);
    if (!keyed && canStartAfresh) {
        keyRequests_.showMessages = true;
        keyed = keyIn(mode, value, false);
    }
    // Reset so that later requests use the default options.
    keyRequests_ = {};
    if (!keyed) {
        return -1;
    }
    exchange_.releasePort(true);
    return 0;
}

int CalibratorLink::setOutput(CalibratorMode mode, const QString& valueText)
{
    const auto value = toNumber(valueText);
    // The setup goes out only while calibratorSetupPending is set. A value text that is not a
    // number fails like a failed entry.
    if (!value || keyInOutput(mode, *value, !session_.calibratorSetupPending) != 0) {
        session_.errorFlag = true;
        return 1;
    }
    // The setup stays pending until it has gone out, so a repeated step sends it again.
    session_.calibratorSetupPending = false;
    return 0;
}

void CalibratorLink::generatePointCurrent(int pointCode, const QString& statusControl, const QString& logMemo,
                                          bool settle)
{
    // An earlier failure stops the step unless a cancel request is pending. In that case the
    // finish is confirmed and the user is asked, and continuing runs the step.
    if (session_.errorFlag) {
        if (!session_.run.cancelRequested()) {
            return;
        }
        session_.run.confirmFinish();
        if (askFinish()) {
            return;
        }
        session_.run.goOn();
    }
    const auto point = calibratorPoint(pointCode);
    if (!point) {
        session_.errorFlag = true;
        return;
    }
    const QString text = QStringLiteral("Формирование в КАЛМ выходного ") + QString::fromUtf8(point->description);
    // An empty control name or memo name skips that output.
    if (!statusControl.isEmpty()) {
        op_.setText(statusControl, text);
    }
    if (!logMemo.isEmpty()) {
        op_.appendLine(logMemo, logStamp() + QStringLiteral("  ") + text);
    }
    exchange_.releasePort(true);
    if (setOutput(CalibratorMode::Current, QString::fromLatin1(point->valueText)) != 0) {
        session_.errorFlag = true;
        return;
    }
    if (settle) {
        // Settling then lasts settingTimeAdc, and measureOutputCurrent reads through it before
        // sampling.
        session_.startSettling(settings_.settingTimeAdc);
    }
}

bool CalibratorLink::pauseWithCancelQuestion(int ms)
{
    const CancelToken token = session_.operationToken();
    // Example: ms 2000 with waitScale 0.5 gives a 1000 ms deadline. A negative product gives 0.
    const QDeadlineTimer until(static_cast<qint64>(std::llround(std::max(0.0, ms * session_.waitScale.load()))),
                               Qt::PreciseTimer);
    for (;;) {
        // A false from wait ends the pause as a failure with errorFlag set. Otherwise the pause
        // ends when a cancel request is pending or the deadline passes.
        if (!session_.wait(ms, token, [&] { return session_.run.cancelRequested() || until.hasExpired(); })) {
            session_.errorFlag = true;
            return false;
        }
        if (!session_.run.cancelRequested()) {
            return true;
        }
        session_.run.confirmFinish();
        if (askFinish()) {
            return false;
        }
        // After the user chooses to continue, the loop waits again until the same deadline, not
        // for a fresh pause.
        session_.run.goOn();
        if (until.hasExpired()) {
            return true;
        }
    }
}

bool CalibratorLink::measureOutputCurrent(int slot, const QString& statusControl, const QString& valueControl,
                                          const QString& logMemo)
{
    // slot indexes calibratorReading, so it must lie below kCalibratorSlots.
    Q_ASSERT(slot >= 0 && slot < DeviceSession::kCalibratorSlots);
    const CancelToken token = session_.operationToken();
    const int between = settings_.timeBetweenMeasurements;
    const auto status = [&](const QString& text) {
        if (!statusControl.isEmpty()) {
            op_.setText(statusControl, text);
        }
        op_.setText(kStepStatusName, text);
    };
    const auto show = [&](double value) {
        if (!valueControl.isEmpty()) {
            op_.setText(valueControl, fixed4(value));
        }
    };

    // While the output settles the readings are only shown, the seconds left counted down.
    while (session_.settling()) {
        status(settlingStatusText(session_.settlingRemainingMs()));
        if (token.cancelled()) {
            session_.errorFlag = true;
            return false;
        }
        if (session_.run.cancelRequested()) {
            session_.run.confirmFinish();
            if (askFinish()) {
                return false;
            }
            session_.run.goOn();
            // Loops back to check settling again without taking a reading.
            continue;
        }
        const auto value = readMeasuredValue();
        if (!value) {
            op_.setProgress(0);
            return false;
        }
        show(*value);
        // The wait ends early on a cancel request or when settling ends, so sampling starts
        // without delay.
        if (!session_.wait(between, token, [&] { return session_.run.cancelRequested() || !session_.settling(); })) {
            session_.errorFlag = true;
            return false;
        }
    }

    // A mean of no readings would be no number: at least one is taken.
    const int samples = std::max(1, settings_.measurementSamples);
    // Example: 3 samples give a step of 33.33, so the progress shows 33, 66 and 100.
    const double step = 100.0 / samples;
    double sum = 0.0;
    for (int k = 1; k <= samples; ++k) {
        status(QStringLiteral("Измерение №") + QString::number(k));
        op_.setProgress(static_cast<int>(step * k));
        if (!logMemo.isEmpty()) {
            op_.appendLine(logMemo, logStamp() + QStringLiteral("  Измерен. КАЛМ №") + QString::number(k));
        }
        const auto value = readMeasuredValue();
        if (!value) {
            op_.setProgress(0);
            return false;
        }
        if (!logMemo.isEmpty()) {
            op_.extendLastLine(logMemo, QStringLiteral("  ") + fixed4(*value) + QStringLiteral(" мА"));
        }
        show(*value);
        sum += *value;
        // Pauses fall only between samples, never after the last one.
        if (k < samples) {
            status(QStringLiteral("Пауза ") + QLocale().toString(between / 1000.0, 'g', 2) +
                   QStringLiteral(" секунд(ы)"));
            if (!pauseWithCancelQuestion(between)) {
                op_.setProgress(0);
                return false;
            }
        }
    }
    // The mean is stored in single precision. Example: readings 4.001 and 3.999 store 4.000.
    session_.calibratorReading.at(static_cast<std::size_t>(slot)) = static_cast<float>(sum / samples);
    op_.setProgress(0);
    return true;
}

} // namespace velt
