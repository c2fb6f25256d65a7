#include "device/PageModel.h"

#include "device/MemoryImage.h"

#include <QLocale>

namespace velt {

void ControlState::set(const QString& name, const QString& value)
{
    if (!values_.contains(name)) {
        names_.append(name);
    }
    values_.insert(name, value);
}

std::optional<QString> ControlState::value(const QString& name) const
{
    const auto it = values_.constFind(name);
    return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void ControlState::merge(const ControlState& other)
{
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

void decodeRelay(int relay, std::uint32_t byte, ControlState& state)
{
    for (int setpoint = 1; setpoint <= 2; ++setpoint) {
        const std::uint32_t link = (byte >> (2 * (setpoint - 1))) & 3u;
        if (link == 3) {
            continue; // no button state says 3: the pair stays as it was
        }
        const QString pair = QString::number(relay) + QString::number(setpoint);
        state.set(QStringLiteral("btnLevelMoreU") + pair, flag(link == 1));
        state.set(QStringLiteral("btnUMoreLevel") + pair, flag(link == 2));
    }
    state.set(QStringLiteral("btnOnSensorBreak") + QString::number(relay), flag((byte & 0x40u) != 0));
    state.set(QStringLiteral("chbRelay") + QString::number(relay), flag((byte & 0x80u) != 0));
}

} // namespace

void decodeFields(const QByteArray& image, DeviceKind kind, const QString& family, ControlState& state)
{
    for (const FieldRow& row : fieldTable(kind, family)) {
        if (row.display == Display::None) {
            continue;
        }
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
                state.set(name, QString::number(whole + 1));
                break;
            case Display::Units:
                // The units list of family "2" lacks one entry.
                state.set(name,
                          QString::number(kind == DeviceKind::TwoChannel && family == QLatin1String("2") && whole > 1
                                              ? whole - 1
                                              : whole));
                break;
            case Display::Check:
                state.set(name, flag(whole != 0));
                break;
            case Display::Tenths: {
                const bool count =
                    ((static_cast<std::uint8_t>(image.at(row.countFlagOffset)) >> row.countFlagBit) & 1) != 0;
                state.set(name, count ? QString::number(whole) : formatGeneral(value * 0.1, 5));
                break;
            }
            case Display::RelayLinks:
                decodeRelay(channel, static_cast<std::uint32_t>(whole), state);
                break;
            case Display::Radio:
                state.set(QStringLiteral("rb14"), flag(whole == 0));
                state.set(QStringLiteral("rb24"), flag(whole == 1));
                state.set(QStringLiteral("rb44"), flag(whole == 2));
                break;
            }
        }
    }
}

} // namespace velt
