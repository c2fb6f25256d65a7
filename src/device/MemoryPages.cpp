/*
 * Reads a device's whole parameter memory and decodes it into the page controls, and holds the
 * table of pages the command line can read and write. eepromRead reads the layout's segments into
 * the session image, decodes the header and every field into a copy of the pages, and on kinds
 * other than TwoChannel adds the notes. On the XX variant it then reads three notes-memory
 * settings. It hands the copy back and sets memoryReadDone only when every required step
 * succeeded. pageDefinitions exposes the fixed page table, and findPage looks up one entry by its
 * PAGE word.
 */
#include "device/MemoryPages.h"

#include "device/HeaderPage.h"
#include "device/IndicationSettings.h"
#include "device/OtherSettings.h"
#include "device/RelaySettings.h"
#include "link/Exchange.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"

#include <array>

namespace velt {

bool eepromRead(Exchange& exchange, ProgressRange progress, MemoryPages& pages)
{
    DeviceSession& session = exchange.session();
    MemoryAccess memory(exchange);
    const DeviceIdentity identity = session.identity();
    // Only a FourChannel device of an XX family has the three extra notes-memory settings read at
    // the end.
    const bool xx = identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer);
    const MemoryLayout& layout = memoryLayout(identity.kind, identity.familyMajVer);
    const auto s = static_cast<int>(progress.start);
    const auto e = static_cast<int>(progress.end);
    // m ends the segment read. A TwoChannel device, or any device while a procedure runs, gives
    // the segments the whole range; otherwise they get the first half. For s=0, e=100 that gives
    // m=50; on XX, m2 = 100 - (100 - 50) / 10 = 95, so the notes take 50..95 and the settings
    // 95..100. On other kinds m2 = e, so the notes take the rest.
    const int m = identity.kind == DeviceKind::TwoChannel || session.run.procedureRunning() ? e : s + (e - s) / 2;
    const int m2 = xx ? e - (e - m) / 10 : e;

    if (!memory.readSegments(layout, {progress.start, static_cast<double>(m)})) {
        return false;
    }
    const QByteArray image = session.image(identity.kind);
    // Decoding goes into a copy, so a later failing step leaves the caller's pages as they were.
    MemoryPages read = pages;
    decodeHeader(image, identity.kind, read.header);
    decodeFields(image, identity.kind, identity.familyMajVer, read.fields);
    applyChannelConfig(image, identity.kind, identity.familyMajVer, read.fields);
    // Only OneChannel12 has its relay table decoded from the image here.
    if (identity.kind == DeviceKind::OneChannel12) {
        decodeRelays(image, identity.kind, read.fields); // the setpoint and relay table
    }

    if (identity.kind != DeviceKind::TwoChannel) {
        // A notes read that yields nothing is skipped and does not fail the whole read.
        const NotesRead notes = memory.readNotes({static_cast<double>(m), static_cast<double>(m2)});
        if (notes.read) {
            showNotes(notes.text, identity.kind, identity.familyMajVer, read.header);
        }
    }
    if (xx) {
        const auto settings = memory.readMemoryBlock(kXxNotesSettingsAddress, kXxNotesSettingsCount, true, true,
                                                     {static_cast<double>(m2), progress.end}, SpaceNotes);
        // A failed settings read returns before the decoded copy replaces the pages, so nothing
        // read so far reaches them.
        if (!settings) {
            return false;
        }
        // Brightness and channel are stored counting from 0 and shown counting from 1; the regime
        // is shown as stored.
        read.fields.set(QStringLiteral("edBrightness"),
                        QString::number(static_cast<std::uint8_t>(settings->at(0)) + 1));
        read.fields.set(QStringLiteral("cbIndicationRegime"),
                        QString::number(static_cast<std::uint8_t>(settings->at(1))));
        read.fields.set(QStringLiteral("edChanel"), QString::number(static_cast<std::uint8_t>(settings->at(2)) + 1));
    }
    // Reached only when every required step succeeded.
    pages = read;
    session.memoryReadDone = true;
    return true;
}

namespace {

// Of the five pages, only params is targeted; header and params have no exists test, so they count
// as present on every device.
constexpr std::array<PageDefinition, 5> kPages{{
    {"header", false, [](DeviceKind kind, const QString&, const ParamTarget&) { return headerControls(kind); },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return readHeaderPage(memory, state); },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return writeHeaderPage(memory, state); },
     nullptr},
    {"params", true, paramControls, readParamPage, writeParamPage, nullptr},
    {"relays", false, [](DeviceKind kind, const QString&, const ParamTarget&) { return relayControls(kind); },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return readRelayPage(memory, state); },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return writeRelayPage(memory, state); },
     [](DeviceKind kind, const QString&, const ParamTarget&) { return hasRelayPage(kind); }},
    {"indication", false, [](DeviceKind kind, const QString& family, const ParamTarget&) {
         return indicationControls(kind, family);
     },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return readIndicationPage(memory, state); },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return writeIndicationPage(memory, state); },
     [](DeviceKind kind, const QString&, const ParamTarget&) { return hasIndication(kind); }},
    {"other", false, [](DeviceKind kind, const QString&, const ParamTarget&) { return otherControls(kind); },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return readOtherPage(memory, state); },
     [](MemoryAccess& memory, const ParamTarget&, ControlState& state) { return writeOtherPage(memory, state); },
     [](DeviceKind kind, const QString&, const ParamTarget&) { return hasOtherSettings(kind); }},
}};

} // namespace

std::span<const PageDefinition> pageDefinitions()
{
    return kPages;
}

// A linear search with an exact, case-sensitive match on the page word; null for an unknown word.
const PageDefinition* findPage(const QString& name)
{
    for (const PageDefinition& page : kPages) {
        if (name == QLatin1String(page.name)) {
            return &page;
        }
    }
    return nullptr;
}

} // namespace velt
