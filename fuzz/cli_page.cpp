// The NAME=VALUE words of page-write on every page of every model: the first
// byte picks the model, the second the page, the third the channel (or input
// and output); the rest are the words, one a line. A name written as a
// number k stands for the page's control k, so that every control is reached.
// The page is read from a simulated device, the words are put into it as the
// window's controls would take them, and it is written back; a page written
// must read back from the device, a page written without a word must leave
// the device's memory as it was, and every value page-read prints must come
// back unchanged through the words of page-write.
#include "FuzzSupport.h"

#include "cli/PageAssignments.h"
#include "device/MemoryAccess.h"
#include "device/MemoryPages.h"
#include "device/ParamPage.h"
#include "procedures/AllPageDefinitions.h"

#include <vector>

using namespace velt;

namespace {

QStringList pageWords(const QByteArray& text, const QStringList& controls)
{
    QStringList words = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    for (QString& word : words) {
        const qsizetype equals = word.indexOf(u'=');
        bool numbered = false;
        const uint index = word.left(equals).toUInt(&numbered);
        if (numbered && !controls.isEmpty()) {
            word = controls.at(static_cast<qsizetype>(index % static_cast<uint>(controls.size()))) + word.mid(equals);
        }
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto pages = allPageDefinitions();
    if (size < 3) {
        return 0;
    }
    const int model = fuzz::kModels.at(data[0] % fuzz::kModels.size());
    const PageDefinition& page = *pages[data[1] % pages.size()];
    const int input = (data[2] & 3) + 1;
    const int output = ((data[2] >> 2) & 3) + 1;
    const ParamTarget target = (data[2] & 0x10) != 0 ? ParamTarget::pair(input, output) : ParamTarget::page(output);

    fuzz::SimDeviceBench bench(model);
    const DeviceIdentity identity = bench.session.identity();
    if (!pageExistsOn(page, identity.kind, identity.familyMajVer, target)) {
        return 0;
    }
    const QStringList controls = page.controls(identity.kind, identity.familyMajVer, target);
    const auto assignments = parsePageAssignments(pageWords(fuzz::bytesOf(data + 3, size - 3), controls));
    if (!assignments) {
        return 0;
    }
    for (const auto& [name, value] : *assignments) {
        if (!controls.contains(name)) {
            return 0;
        }
    }
    MemoryAccess memory(*bench.exchange);
    ControlState state;
    const QString what = QStringLiteral("model %1 page %2").arg(model).arg(QLatin1String(page.name));
    fuzz::require(page.read(memory, target, state), "a fresh device's page cannot be read", what);
    for (const QString& name : state.names()) {
        const QString value = state.text(name);
        const auto back = parsePageAssignments({name + u'=' + escapedValue(value)});
        fuzz::require(back && back->size() == 1 && back->first().first == name && back->first().second == value,
                      "a value page-read prints does not come back through page-write", what + u' ' + name);
    }
    if (assignControls(*assignments, identity.familyMajVer, state)) {
        return 0;
    }
    const QByteArray before = bench.device->memory(0);
    if (!page.write(memory, target, state)) {
        return 0;
    }
    // A page written as it was read changes nothing the device holds.
    fuzz::require(!assignments->isEmpty() || bench.device->memory(0) == before,
                  "a page written unchanged changed the device's memory", what);
    ControlState reread;
    fuzz::require(page.read(memory, target, reread), "a page written cannot be read back", what);
    return 0;
}
