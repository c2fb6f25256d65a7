#pragma once

#include "device/PageModel.h"
#include "device/RelayTable.h"
#include "shell/DeviceKind.h"

#include <QWidget>

class QAbstractButton;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace velt {

// The "Управление реле" page. Kinds 2 and 3 edit two setpoints and two relays
// with fixed controls; kind 4 edits four and four in the table sgRelaysVsUsts,
// whose cell controls are created by RepaintRelayTable and named after their
// cells. The table's button states live in a RelayTableState; the buttons
// only show it.
class RelayPage : public QWidget {
    Q_OBJECT
public:
    explicit RelayPage(QWidget* parent);

    // The page's shape for a device kind: the fixed groups for kinds 2 and 3,
    // the table for kind 4 (rebuilt here), nothing else for the other kinds.
    void applyKind(DeviceKind kind, const QString& family);
    DeviceKind kind() const { return kind_; }

    // Sizes the grid, writes the titles, releases the cell controls and the
    // state built before and, for kind 4, creates them anew.
    void RepaintRelayTable(DeviceKind kind);

    // The table's button states (kind 4) into a control state, and back: the
    // buttons only draw the model's states, so these take and show them.
    void tableToControls(ControlState& state) const;
    void showTable(const ControlState& state);

    const RelayTableState& tableState() const { return table_; }

    // Click handlers of the table's buttons: a link toggles, the forced and
    // the type buttons advance. The cell comes from the button's name.
    void btnRelayVsUstClick(QAbstractButton* button);
    void btnLevelMode1Click(QAbstractButton* button);
    void btnCompModeClick(QAbstractButton* button);

    QGroupBox* gbUstParams;
    QGroupBox* gbRelaySettings;
    QWidget* pnFixedSettings;
    QWidget* pnTableSettings;
    QTableWidget* sgRelaysVsUsts;
    QLineEdit* edMazhoriki;
    QLineEdit* edNewMazhoriki;
    QPushButton* btnRelayRead;
    QPushButton* btnRelayWrite;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFixed();
    QGroupBox* buildRelayGroup(QWidget* parent, int relay);
    void buildTable();
    void sizeTableCells();
    void writeTitles();

    QPushButton* CreateRelayButton(int row, int column);
    QPushButton* CreateTypeButton(int column);
    QLineEdit* CreateUstHistEdit(int row, int column);

    // Store a state in the model (kAdvanceState: toggle or advance) and show it.
    void SetbtnRelayVsUstState(int relay, int column, int state);
    void SetbtnLevelState(int setpoint, int state);
    void SetbtnCompState(int relay, int state);
    void showTableState();
    QPushButton* cellButton(int row, int column) const;

    DeviceKind kind_ = DeviceKind::TwoChannel;
    RelayTableState table_;
};

} // namespace velt
