#pragma once

#include "device/PageModel.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace velt {

// What the window's control for a name can hold, and so what a script may
// set it to on the command line.
enum class ControlKind {
    Text,      // an edit, a memo or the editable error-current combo: any text, judged by the page's checks
    List,      // a combo box of fixed items: an item index 0..choices - 1
    Check,     // a check box or a toggle button: 0 or 1
    States,    // a button that steps through its states 0..choices - 1
    Radio,     // a radio button: exactly one of its group is 1
    Exclusive, // one of a "<" / ">" pair: at most one of the pair is 1
    Date,      // the date picker: a date as yyyy-MM-dd
};

// The widget a window shows a page control in, and so how its value is
// taken from it and put into it.
enum class ControlForm {
    Edit,         // a line edit: its text (an up-down beside it follows the number)
    Memo,         // a multi-line edit: its text
    List,         // a combo box of fixed items: the item index
    EditableList, // a combo box one may type into: its text
    Check,        // a check box: 0 or 1
    Toggle,       // a checkable push button: 0 or 1
    RelayCell,    // a button of the relay table: its state, drawn by the relay page
    Radio,        // a radio button of a group: 0 or 1
    Date,         // a date picker: yyyy-MM-dd
};

struct ControlInput {
    ControlKind kind = ControlKind::Text;
    int choices = 0; // List and States
    QString group;   // Radio and Exclusive: the buttons that release one another share it
    ControlForm form = ControlForm::Edit;
};

// A control of a page on a device: its object name and its input rule.
struct ControlEntry {
    QString name;
    ControlInput input;
};

// The input rule of a page control on a device of the family (the lists
// are the same on every kind; the units list follows the family).
ControlInput controlInput(const QString& name, const QString& family);

// The controls of a page (and target) on a device of the kind and family,
// in page order, each with its input rule.
struct PageDefinition;
struct ParamTarget;
QList<ControlEntry> controlEntries(const PageDefinition& page, DeviceKind kind, const QString& family,
                                const ParamTarget& target);

// NAME=VALUE assignments put into a page's state as the window's controls
// would take them: every value must be one its control can hold, a radio
// or "<"/">" button set to 1 releases the others of its group (two of one
// group set to 1 is refused), and a radio group must keep one button set.
// Nothing when they were taken; otherwise the state is unchanged and the
// text names the control and what it accepts.
using ControlAssignments = QList<std::pair<QString, QString>>;
std::optional<QString> assignControls(const ControlAssignments& assignments, const QString& family, ControlState& state);

} // namespace velt
