/*
 * Shared helpers for the fuzz targets. They turn fuzzer input into byte arrays, abort on a broken
 * property, keep scratch files in one temporary folder per process, and provide two benches that
 * put an Exchange either over a line that replays fixed bytes or over a simulated device. Each
 * bench declares its Settings, DeviceSession and QuietOperator before the Exchange that is built
 * from them, so those members are constructed before it and destroyed after it.
 * LLVMFuzzerInitialize creates the Qt application once through makeApplication, whose default
 * definition here is weak so that a target can replace it.
 */
#include "FuzzSupport.h"

#include "shell/DeviceDescription.h"
#include "shell/LineSpeeds.h"
#include "shell/MemoryLayout.h"
#include "sim/SimLine.h"
#include "sim/SimSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace velt::fuzz {

namespace {

// In memory where the system has a memory file system: the targets write
// whole files (synced to disk) on every run.
QTemporaryDir& scratchFolder()
{
    // The folder is made on the first call only and lives until the process ends; QTemporaryDir
    // replaces the XXXXXX with random characters.
    static QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm/velt-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/velt-fuzz-XXXXXX"));
    return folder;
}

// A simulated line in a world without time: the replies arrive at once (the
// wire time is scaled to zero), so a reply not there yet never comes and
// silence ends the wait at once instead of after the reply time-out.
class TimelessLine : public SerialLine {
public:
    explicit TimelessLine(std::unique_ptr<SerialLine> line) : line_(std::move(line)) {}
    OpenStep open(const QString& name, qint32 baud, QString* errorText) override
    {
        return line_->open(name, baud, errorText);
    }
    OpenFault openFault() const override { return line_->openFault(); }
    bool purge(QString* errorText) override { return line_->purge(errorText); }
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override
    {
        return line_->write(frame, timeoutMs, written);
    }
    // The caller's time-out is dropped and zero is passed on; every other call goes to the wrapped
    // line unchanged.
    IoStatus waitForCr(int) override { return line_->waitForCr(0); }
    IoStatus readQueued(int timeoutMs, QByteArray* data) override { return line_->readQueued(timeoutMs, data); }
    void close() override { line_->close(); }

private:
    std::unique_ptr<SerialLine> line_;
};

} // namespace

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void require(bool holds, const char* what, const QString& detail)
{
    if (holds) {
        return;
    }
    // stderr is unbuffered, so the message is out before abort ends the process without unwinding.
    std::fprintf(stderr, "FUZZ FINDING: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

QString scratchPath(const QString& name)
{
    return scratchFolder().filePath(name);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open and a short write both end the run, so a target never goes on with a partial
    // file.
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "the scratch file cannot be written", path);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void QuietOperator::showMessage(const QString&, const QString&, MessageIcon)
{
    ++messages;
}

bool QuietOperator::askYesNo(const QString&, const QString&, MessageIcon)
{
    return answer;
}

IoStatus ScriptedLine::write(const QByteArray& frame, int, qint64* written)
{
    *written = frame.size();
    // Each write replaces whatever the previous request left unread, so every request sees the
    // reception from its start, cut at kReceptionLimit.
    queued_ = reception_.left(kReceptionLimit);
    return IoStatus::Ok;
}

IoStatus ScriptedLine::waitForCr(int)
{
    // Without a CR this reports a time-out at once, because nothing more can ever arrive.
    return queued_.contains('\r') ? IoStatus::Ok : IoStatus::TimedOut;
}

IoStatus ScriptedLine::readQueued(int, QByteArray* data)
{
    *data = queued_;
    // All queued bytes go out in one read; a second read before the next write yields nothing.
    queued_.clear();
    return IoStatus::Ok;
}

ScriptedExchange::ScriptedExchange(const QByteArray& reception)
{
    settings.delayBetweenCommands = 0;
    session.portList = {QStringLiteral("FUZZ")};
    session.waitScale = 0;
    // The factory ignores the port name and gives each line it opens a fresh ScriptedLine over its
    // own copy of the reception.
    exchange = std::make_unique<Exchange>(
        session, settings, op, [reception](const QString&) { return std::make_unique<ScriptedLine>(reception); });
}

SimDeviceBench::SimDeviceBench(int model, int blockSize, int address)
{
    settings.delayBetweenCommands = 0;
    settings.deviceTypeVelt4Chanel = 42;
    settings.deviceTypeVelt2Chanel = 49;
    settings.deviceTypeVelt1Chanel = 50;
    session.portList = {sim::kSimDevicePort};
    session.waitScale = 0;
    // Together with TimelessLine, this makes simulated replies arrive with no wire time.
    bus->setWireTimeScale(0.0);
    exchange = std::make_unique<Exchange>(session, settings, op, [maker = sim::simLineMaker(bus)](const QString& name) {
        return std::make_unique<TimelessLine>(maker(name));
    });

    auto config = sim::configForModel(model, address, 9600, 0);
    // An unknown model ends the run as a finding instead of leaving config empty.
    require(config.has_value(), "no simulated device of the model", QString::number(model));
    // This must follow the type codes set above, since typeCodeOf reads them from settings.
    config->typeCode = typeCodeOf(config->kind, settings);
    device = bus->addDevice(*config);

    session.setIdentity(sim::connectedIdentity(*config, blockSize));
    session.address = address;
    // Both speed indexes match the 9600 Bd the device was configured with.
    session.connectionSpeedIndex = speedIndexOfBaud(9600);
    session.shownSpeedIndex = speedIndexOfBaud(9600);
}

// Being weak, this is replaced at link time by any target that defines makeApplication itself.
__attribute__((weak)) QCoreApplication* makeApplication(int& argc, char** argv)
{
    return new QCoreApplication(argc, argv);
}

} // namespace velt::fuzz

// Every target runs with a Qt application on its main thread, as the
// programs do, and with the Russian locale the tool is used in.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Being a static local, the application is made only once and is never deleted.
    static QCoreApplication* const application = velt::fuzz::makeApplication(*argc, *argv);
    (void)application;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return 0;
}
