#pragma once

#include "device/MemoryAccess.h"
#include "device/PageModel.h"
#include "ui/services/PageServices.h"

#include <QObject>

class QPushButton;
class QWidget;

namespace velt {

class ParametersPage;

// One small settings group of the parameter page with its own read and write
// buttons: the indication (pnIndication) or the other settings (pnOther).
struct SettingsGroup {
    QWidget* panel;
    const char* readButton;
    const char* writeButton;
    const char* nodeText; // its node of the parameter tree, which carries the unsaved-change mark
    QStringList (*controls)(DeviceKind kind, const QString& family);
    bool (*read)(MemoryAccess& memory, ControlState& state);
    bool (*write)(MemoryAccess& memory, ControlState& state);
    QStringList markingControls; // the controls whose change sets the mark
};

// The read and write of a settings group through the operation framing,
// the controls collected and shown by object name, and its unsaved-change
// mark: set by the marking controls while the write button is enabled,
// cleared by a successful read or write and by a whole-memory read.
class SettingsGroupActions : public QObject {
    Q_OBJECT
public:
    SettingsGroupActions(PageServices& services, ParametersPage& parameters, SettingsGroup group);

    void readClick();
    void writeClick();
    // After a whole-memory read: the up-downs follow their edits, the mark goes.
    void memoryRead();

    bool marked() const { return marked_; }

private:
    void connectMarking(QWidget* control);
    void setMarked(bool marked);
    QPushButton* button(const char* name) const;

    PageServices& services_;
    ParametersPage& parameters_;
    SettingsGroup group_;
    bool marked_ = false;
};

// The two groups as the window has them.
SettingsGroup indicationGroup(ParametersPage& parameters);
SettingsGroup otherGroup(ParametersPage& parameters);

} // namespace velt
