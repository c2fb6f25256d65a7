// A memory file as a user may bring it, loaded into a simulated device of a
// model (the first byte picks it; the rest is the file, cut or padded to the
// device's file size so that every input reaches the device). The load writes
// it and reads the whole memory back into the pages; a save afterwards must
// give the very bytes of the file.
#include "FuzzSupport.h"

#include "device/MemoryFile.h"
#include "device/MemoryPages.h"
#include "shell/MemoryLayout.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int model = fuzz::kModels.at(data[0] % fuzz::kModels.size());
    fuzz::SimDeviceBench bench(model);
    // The user confirms a file that does not look like this device's memory,
    // so that every file reaches the device.
    bench.op.answer = true;
    const DeviceIdentity identity = bench.session.identity();
    QByteArray contents = fuzz::bytesOf(data + 1, size - 1);
    contents = contents.leftJustified(memoryFileSize(identity.kind, identity.familyMajVer), '\0', true);

    const QString loaded = fuzz::scratchPath(QStringLiteral("loaded.bin"));
    const QString saved = fuzz::scratchPath(QStringLiteral("saved.bin"));
    fuzz::writeBytes(loaded, contents);
    MemoryPages pages;
    const MemoryLoad load = loadMemoryFromFile(*bench.exchange, loaded, pages);
    if (!load.written) {
        return 0;
    }
    // The device answers where the file put it, unless the file holds a
    // speed no line has: then nothing more can reach it.
    if (!saveMemoryToFile(*bench.exchange, saved)) {
        return 0;
    }
    fuzz::require(fuzz::readBytes(saved) == contents, "the memory saved differs from the file loaded",
                  QStringLiteral("model %1 file %2").arg(model).arg(QString::fromLatin1(contents.toHex())));
    return 0;
}
