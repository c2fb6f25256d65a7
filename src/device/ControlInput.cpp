/*
 * Maps a page control's object name to the values it can hold and checks command-line NAME=VALUE
 * assignments against those rules. controlInput asks the relay table about its buttons first, then
 * scans a prefix table. It takes list sizes from the family's units and gives radio and "<"/">"
 * buttons a group key. controlEntries pairs each control of a page with its rule. assignControls
 * works on a copy of the state: it checks every value with holds, releases the other buttons of
 * each group pressed, confirms each touched radio group still has one button set, and only then
 * copies the result back.
 */
#include "device/ControlInput.h"

#include "device/IndicationSettings.h"
#include "device/MemoryPages.h"
#include "device/ParamPage.h"
#include "device/RelayTable.h"
#include "shell/DeviceDescription.h"

#include <QDate>
#include <QRegularExpression>

namespace velt {

namespace {

// The page controls by the start of their names, first match wins; what is
// not listed is text.
struct InputRow {
    const char* stem;
    ControlKind kind;
    // Item or state count, or kUnitsList to take the count from the family's units when the rule
    // is looked up.
    int choices;
    ControlForm form;
};

// Negative, so it cannot be mistaken for a real item count; controlInput replaces it with the size
// of unitsOfFamily(family).units.
constexpr int kUnitsList = -1; // the units list of the device's family

// A name that matches no prefix falls through to the default ControlInput, a Text kind in Edit
// form.
constexpr InputRow kInputRows[] = {
    {"cbObrivCurrent", ControlKind::Text, 0, ControlForm::EditableList},
    {"cbOtobrVelichina", ControlKind::List, kUnitsList, ControlForm::List},
    {"cbRezhim", ControlKind::List, kOutputModeCount, ControlForm::List},
    {"cbIndicationRegime", ControlKind::List, kIndicationRegimeCount, ControlForm::List},
    {"chb", ControlKind::Check, 0, ControlForm::Check},
    {"rb", ControlKind::Radio, 0, ControlForm::Radio},
    {"btnLevelMoreU", ControlKind::Exclusive, 0, ControlForm::Toggle},
    {"btnUMoreLevel", ControlKind::Exclusive, 0, ControlForm::Toggle},
    {"btnOnSensorBreak", ControlKind::Check, 0, ControlForm::Toggle},
    {"DateTimePicker", ControlKind::Date, 0, ControlForm::Date},
    {"mem", ControlKind::Text, 0, ControlForm::Memo},
};

// Used by holds to parse dates; it is the same format that accepted() names as YYYY-MM-DD.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The relay table's buttons: link and sensor-break toggles, the forced
// state and the setpoint type stepping through three states.
std::optional<ControlInput> relayTableInput(const QString& name)
{
    const auto cell = relayButtonCell(name);
    if (!cell) {
        return std::nullopt;
    }
    // Buttons in the forced column or the type row cycle through the states 0-2; every other relay
    // button is a plain 0/1 check.
    const bool threeStates = cell->column == kForcedColumn || cell->row == kTypeRow;
    return threeStates ? ControlInput{ControlKind::States, 3, {}, ControlForm::RelayCell}
                       : ControlInput{ControlKind::Check, 0, {}, ControlForm::RelayCell};
}

// Builds the refusal text for a value that holds rejected, e.g. a list with 5 choices gives
// "cbRezhim1 accepts a list index 0-4"; Text gives an empty string.
QString accepted(const QString& name, const ControlInput& input)
{
    switch (input.kind) {
    case ControlKind::List:
        // A units list of a family with no units has zero choices; holds then rejects every value,
        // since no index is below 0.
        if (input.choices <= 0) {
            return name + QStringLiteral(" has no items on this device");
        }
        return name + QStringLiteral(" accepts a list index 0-") + QString::number(input.choices - 1);
    case ControlKind::States:
        return name + QStringLiteral(" accepts a state 0-") + QString::number(input.choices - 1);
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Exclusive:
        return name + QStringLiteral(" accepts 0 or 1");
    case ControlKind::Date:
        return name + QStringLiteral(" accepts a date YYYY-MM-DD");
    case ControlKind::Text:
        break;
    }
    return {};
}

bool holds(const ControlInput& input, const QString& value)
{
    switch (input.kind) {
    case ControlKind::Text:
        return true;
    case ControlKind::List:
    case ControlKind::States: {
        // One to three digits, so signs, spaces and longer numbers fail before toInt; with 3
        // choices "2" passes and "3" fails.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
        return digits.match(value).hasMatch() && value.toInt() < input.choices;
    }
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Exclusive:
        return value == QLatin1String("0") || value == QLatin1String("1");
    case ControlKind::Date:
        return QDate::fromString(value, kDateFormat).isValid();
    }
    return false;
}

bool grouped(const ControlInput& input)
{
    return input.kind == ControlKind::Radio || input.kind == ControlKind::Exclusive;
}

bool sameGroup(const ControlInput& a, const ControlInput& b)
{
    // Comparing the kind as well means a radio button and an Exclusive button never share a group,
    // even when their group strings are equal.
    return grouped(a) && a.kind == b.kind && a.group == b.group;
}

} // namespace

ControlInput controlInput(const QString& name, const QString& family)
{
    // A relay cell's rule takes precedence over any prefix row of kInputRows.
    if (const auto cell = relayTableInput(name)) {
        return *cell;
    }
    for (const InputRow& row : kInputRows) {
        const QLatin1String stem(row.stem);
        if (!name.startsWith(stem)) {
            continue;
        }
        ControlInput input{row.kind, row.choices, {}, row.form};
        // E.g. a family whose units list has 6 entries gives 6 choices, so indices 0-5 are
        // accepted.
        if (row.choices == kUnitsList) {
            input.choices = static_cast<int>(unitsOfFamily(family).units.size());
        }
        // All "rb" buttons share the group "rb"; "btnLevelMoreU3" and "btnUMoreLevel3" both get
        // the group "3" and so form one pair.
        if (grouped(input)) {
            // The radio buttons form one group; a "<"/">" pair shares its relay and setpoint digits.
            input.group = row.kind == ControlKind::Radio ? stem : name.mid(stem.size());
        }
        return input;
    }
    return {};
}

QList<ControlEntry> controlEntries(const PageDefinition& page, DeviceKind kind, const QString& family,
                                const ParamTarget& target)
{
    QList<ControlEntry> entries;
    for (const QString& name : page.controls(kind, family, target)) {
        entries.append({name, controlInput(name, family)});
    }
    return entries;
}

std::optional<QString> assignControls(const ControlAssignments& assignments, const QString& family, ControlState& state)
{
    // Working on a copy means a refusal at any step leaves the caller's state as it was.
    ControlState next = state;
    QStringList setOn; // grouped buttons the assignments set to 1
    for (const auto& [name, value] : assignments) {
        const ControlInput input = controlInput(name, family);
        // The first invalid value stops the whole batch; the assignments after it are not
        // examined.
        if (!holds(input, value)) {
            return accepted(name, input);
        }
        next.set(name, value);
        if (grouped(input) && value == QLatin1String("1")) {
            setOn.append(name);
        }
    }
    // The window's group releases the other buttons of the one pressed.
    for (const QString& on : setOn) {
        const ControlInput input = controlInput(on, family);
        // The other buttons come from the names in the state, not from the assignments; if two
        // buttons of one group are both set to 1 in the same batch, e.g. rbA=1 and rbB=1, the
        // batch is refused.
        for (const QString& other : state.names()) {
            if (other == on || !sameGroup(input, controlInput(other, family))) {
                continue;
            }
            if (setOn.contains(other)) {
                return on + QStringLiteral(" and ") + other + QStringLiteral(" cannot both be 1: one of a group is set");
            }
            next.set(other, QStringLiteral("0"));
        }
    }
    // A radio group always has one button set.
    for (const auto& [name, value] : assignments) {
        const ControlInput input = controlInput(name, family);
        if (input.kind != ControlKind::Radio) {
            continue;
        }
        QStringList group;
        bool anyOn = false;
        for (const QString& member : next.names()) {
            if (sameGroup(input, controlInput(member, family))) {
                group.append(member);
                anyOn = anyOn || next.text(member) == QLatin1String("1");
            }
        }
        if (!anyOn) {
            return name + QStringLiteral(" accepts 1: one of ") + group.join(QStringLiteral(", ")) +
                   QStringLiteral(" must be 1");
        }
    }
    // Reached only when every check passed, so the caller sees either all the assignments or none
    // of them.
    state = next;
    return std::nullopt;
}

} // namespace velt
