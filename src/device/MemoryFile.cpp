#include "device/MemoryFile.h"

#include "device/MemoryAccess.h"
#include "device/MemoryFileCheck.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/FileRead.h"
#include "shell/FileWrite.h"
#include "shell/LineSpeeds.h"
#include "shell/Operator.h"

#include <QFileInfo>

namespace velt {

const QString kLoadCaption = QStringLiteral("Загрузка памяти прибора из файла");

QString withBinExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && name.mid(dot + 1) == QLatin1String("bin")) {
        return name;
    }
    return name + QStringLiteral(".bin");
}

bool saveMemoryToFile(Exchange& exchange, const QString& path)
{
    Operator& op = exchange.op();
    const DeviceIdentity identity = exchange.session().identity();
    const MemoryLayout& layout = memoryLayout(identity.kind, identity.familyMajVer);
    const bool withNotes = identity.kind != DeviceKind::TwoChannel;

    // The file is prepared before the device is read, and an existing file
    // (an earlier backup) is replaced only by a complete new one.
    WholeFileSave file(path);
    if (!file.open()) {
        op.showMessage(file.errorString(), QStringLiteral("Создание файла"), MessageIcon::Error);
        return false;
    }
    MemoryAccess memory(exchange);
    const auto parameters =
        memory.readMemoryBlock(0, layout.totalSize, true, true, {0, withNotes ? 50.0 : 100.0}, SpaceParameters);
    if (!parameters) {
        op.setProgress(0);
        return false;
    }
    QByteArray contents = *parameters;
    if (withNotes) {
        const auto notes = memory.readMemoryBlock(0, kNotesFileBytes, true, true, {50, 100}, SpaceNotes);
        if (!notes) {
            op.setProgress(0);
            return false;
        }
        contents += *notes;
    }
    if (!file.commit(contents)) {
        op.showMessage(file.errorString(), QStringLiteral("Запись данных в файл"), MessageIcon::Error);
        op.setProgress(0);
        return false;
    }
    return true;
}

namespace {

// A file that does not look like this device's memory (damaged, or saved
// from a device of another kind) is written only when the user says so.
bool fileAccepted(Operator& op, const QString& path, const QByteArray& contents, const DeviceIdentity& identity)
{
    const QStringList faults = memoryFileFaults(contents, identity.kind, identity.familyMajVer);
    if (faults.isEmpty()) {
        return true;
    }
    return op.askYesNo(QStringLiteral("Файл «%1» не похож на память этого прибора:\r\n%2\r\n"
                                      "Всё равно записать его в прибор?")
                           .arg(QFileInfo(path).fileName(), faults.join(QStringLiteral("\r\n"))),
                       kLoadCaption, MessageIcon::Warning);
}

} // namespace

MemoryLoad loadMemoryFromFile(Exchange& exchange, const QString& path, MemoryPages& pages)
{
    Operator& op = exchange.op();
    DeviceSession& session = exchange.session();
    // The pages stay where they are and the window open until the device holds the whole file.
    const RunGuard guard(session.run, GuardedRun::MemoryRestore);
    const DeviceIdentity identity = session.identity();
    const MemoryLayout& layout = memoryLayout(identity.kind, identity.familyMajVer);
    const bool withNotes = identity.kind != DeviceKind::TwoChannel;
    const QString readCaption = QStringLiteral("Чтение данных из файла");

    const FileContents read = readWholeFile(path, kMemoryFileLimit);
    if (!read.read()) {
        using Outcome = FileContents::Outcome;
        const bool opened = read.outcome == Outcome::TooLarge || read.outcome == Outcome::Failed;
        op.showMessage(read.error, opened ? readCaption : QStringLiteral("Открытие файла"), MessageIcon::Error);
        return {};
    }
    const QByteArray& contents = read.bytes;
    // Only a file of exactly this device's size is written: a short file
    // lacks bytes, and one saved from another kind has another layout.
    const int expected = memoryFileSize(identity.kind, identity.familyMajVer);
    if (contents.size() != expected) {
        op.showMessage(QStringLiteral("Размер файла %1 байт не совпадает с размером памяти этого прибора (%2 байт).\r\n"
                                      "В прибор ничего не записано.")
                           .arg(contents.size())
                           .arg(expected),
                       readCaption, MessageIcon::Error);
        return {};
    }

    if (!fileAccepted(op, path, contents, identity)) {
        return {};
    }

    MemoryAccess memory(exchange);
    const QByteArray parameters = contents.left(layout.totalSize);
    session.writeJournal.plan(SpaceParameters, 0, layout.totalSize);
    if (withNotes) {
        session.writeJournal.plan(SpaceNotes, 0, kNotesFileBytes);
    }
    if (!memory.writeMemoryBlock(parameters, 0, {0, withNotes ? 30.0 : 60.0},
                                 withNotes ? Closing::None : Closing::Close44, SpaceParameters)) {
        op.setProgress(0);
        return {};
    }
    if (withNotes && !memory.writeMemoryBlock(contents.mid(layout.totalSize, kNotesFileBytes), 0, {30, 60},
                                              Closing::Close44, SpaceNotes)) {
        op.setProgress(0);
        return {};
    }

    // The device now answers at the address and speed of the file.
    const int address = static_cast<std::uint8_t>(parameters.at(9));
    const int speedIndex =
        static_cast<int>(*fieldValue(parameters, identity.kind, identity.familyMajVer, "SpeedIndex"));
    session.address = address;
    if (baudOfSpeedIndex(speedIndex) != 0) {
        session.connectionSpeedIndex = speedIndex;
        session.shownSpeedIndex = speedIndex;
    }
    return {true, eepromRead(exchange, {60, 100}, pages)};
}

} // namespace velt
