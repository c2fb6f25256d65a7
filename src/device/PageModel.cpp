/*
 * Holds page control state as ordered name-to-text pairs and decodes a kind's field table from a
 * memory image into that state. ControlState remembers the order in which names were first set,
 * and decodeFields sets names in table order, so a decoded page lists its controls in layout
 * order. Each field row's display rule decides how its stored number becomes control text. Some
 * rules set several controls at once.
 */
#include "device/PageModel.h"

#include "device/MemoryImage.h"
#include "device/ParamPage.h"
#include "device/RelaySettings.h"

#include <QLocale>

namespace velt {

void ControlState::set(const QString& name, const QString& value)
{
    // Setting an existing name again replaces its value but keeps its original position.
    if (!values_.contains(name)) {
        names_.append(name);
    }
    values_.insert(name, value);
}

std::optional<QString> ControlState::value(const QString& name) const
{
    const auto it = values_.constFind(name);
    // Tells a control set to empty text apart from one never set; text() folds both into an empty
    // string.
    return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void ControlState::merge(const ControlState& other)
{
    // New names are appended in the other state's order; names already present keep their place
    // and take the other's value.
    for (const QString& name : other.names()) {
        set(name, other.text(name));
    }
}

QString formatGeneral(double value, int digits)
{
    // No group separator: the edits parse what they show, and the parse
    // refuses group separators.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void decodeFields(const QByteArray& image, DeviceKind kind, const QString& family, ControlState& state)
{
    for (const FieldRow& row : fieldTable(kind, family)) {
        if (row.display == Display::None) {
            continue;
        }
        // Multi-channel rows decode once per channel, each into its own control name.
        for (int channel = row.firstIndex(); channel <= row.lastChannel(); ++channel) {
            const double value = fieldValue(image, row, channel);
            const QString name = controlName(row, channel);
            if (row.type == FieldType::F32) {
                // A float is shown as a number whatever it holds: it never passes through an integer.
                state.set(name, formatGeneral(value, row.display == Display::Float6 ? 6 : 5));
                continue;
            }
            // An integer field's value is a whole number within 32 bits.
            const auto whole = static_cast<qint64>(value);
            switch (row.display) {
            case Display::None:
                break;
            case Display::Float5:
                state.set(name, formatGeneral(value, 5));
                break;
            case Display::Float6:
                state.set(name, formatGeneral(value, 6));
                break;
            case Display::Int:
            case Display::Index:
                state.set(name, QString::number(whole));
                break;
            case Display::PlusOne:
                // A stored 0 is shown as "1".
                state.set(name, QString::number(whole + 1));
                break;
            case Display::Units:
                state.set(name, QString::number(unitsItemIndex(static_cast<int>(whole), kind, family)));
                break;
            case Display::Check:
                state.set(name, flag(whole != 0));
                break;
            case Display::Tenths: {
                // One flag bit elsewhere in the image says whether the value is a count or tenths.
                // Stored 25 shows as "2.5" as tenths and as "25" as a count.
                const bool count =
                    ((static_cast<std::uint8_t>(image.at(row.countFlagOffset)) >> row.countFlagBit) & 1) != 0;
                state.set(name, CountValue{static_cast<int>(whole), count}.shown());
                break;
            }
            case Display::RelayLinks:
                // One stored byte sets several relay-link controls for this channel.
                decodeRelayByte(channel, static_cast<std::uint8_t>(whole), state);
                break;
            case Display::Radio:
                // Exactly one radio shows "1" for a value from 0 to 2; any other value leaves all
                // three at "0".
                state.set(QStringLiteral("rb14"), flag(whole == 0));
                state.set(QStringLiteral("rb24"), flag(whole == 1));
                state.set(QStringLiteral("rb44"), flag(whole == 2));
                break;
            }
        }
    }
}

} // namespace velt
