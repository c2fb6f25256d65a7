/*
 * Builds the relay-settings page in two layouts and keeps the table layout's controls in step with
 * a RelayTableState model. applyKind shows the fixed panel for OneChannel11 and Indicator, the
 * link table for OneChannel12, and rebuilds the table. Table controls are named from their row and
 * column with relayCellName. A click is turned back into a cell with relayButtonCell, and each
 * Set* method asks the model for the state to show before updating the button. tableToControls and
 * showTable move the model to and from a ControlState, but only for OneChannel12.
 */
#include "ui/pages/RelayPage.h"

#include "device/RelaySettings.h"
#include "ui/widgets/RelayGlyphs.h"
#include "ui/widgets/SetpointKeyFilter.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velt {

namespace {

constexpr int kGlyphSize = 16;
constexpr int kTextMargin = 18; // the forced buttons keep their text clear of the glyph
constexpr int kEditPointSize = 14;

// Builds an object name from a stem and numbers. For example, numbered("btnLevelMoreU", 2, 1)
// gives "btnLevelMoreU21". A setpoint of 0 (the default) adds nothing, so numbered("chbRelay", 1)
// gives "chbRelay1".
QString numbered(const char* stem, int relay, int setpoint = 0)
{
    return QLatin1String(stem) + QString::number(relay) + (setpoint > 0 ? QString::number(setpoint) : QString());
}

// positiveOnly picks the 0..9999 range for hysteresis or the signed -1999..9999 range for levels.
// The flag sets the tooltip and is also passed to the key filter.
QLineEdit* setpointEdit(QWidget* parent, const QString& name, bool positiveOnly)
{
    QLineEdit* edit = makeNumericEdit(parent, name);
    edit->setToolTip(positiveOnly ? QStringLiteral("0..9999") : QStringLiteral("-1999..9999"));
    installSetpointKeyFilter(edit, positiveOnly);
    return edit;
}

// A pair "А < Уст" / "А > Уст": two toggles of which at most one is down.
void pairUp(QPushButton* less, QPushButton* more)
{
    // Only pressing a toggle clears its partner. Releasing one leaves the other as it is, so both
    // may be up.
    QObject::connect(less, &QPushButton::toggled, more, [more](bool down) {
        if (down) {
            more->setChecked(false);
        }
    });
    QObject::connect(more, &QPushButton::toggled, less, [less](bool down) {
        if (down) {
            less->setChecked(false);
        }
    });
}

QPushButton* toggleButton(QWidget* parent, const QString& name, const QString& text)
{
    QPushButton* button = makeButton(parent, name, text);
    button->setCheckable(true);
    return button;
}

} // namespace

RelayPage::RelayPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsRelayControl"));
    auto* column = new QVBoxLayout(this);
    buildFixed();
    buildTable();
    column->addWidget(pnFixedSettings);
    column->addWidget(pnTableSettings, 1);
    column->addStretch(0);
    // The buttons are created inside makeReadWriteRow and then found by name, so these names must
    // match the findChild lookups below.
    QHBoxLayout* buttons = makeReadWriteRow(this, QStringLiteral("btnRelayRead"), QStringLiteral("btnRelayWrite"));
    column->addLayout(buttons);
    btnRelayRead = findChild<QPushButton*>(QStringLiteral("btnRelayRead"));
    btnRelayWrite = findChild<QPushButton*>(QStringLiteral("btnRelayWrite"));
    // Both panels stay hidden until applyKind chooses one.
    pnFixedSettings->hide();
    pnTableSettings->hide();
}

void RelayPage::buildFixed()
{
    pnFixedSettings = makePanel(this, QStringLiteral("pnFixedRelaySettings"));
    auto* column = new QVBoxLayout(pnFixedSettings);
    column->setContentsMargins(0, 0, 0, 0);

    gbUstParams = makeGroup(pnFixedSettings, QStringLiteral("gbUstParams"), QStringLiteral("Параметры уставок"));
    auto* levels = new QGridLayout(gbUstParams);
    // Each of the two setpoints gets one grid row: level label and edit, then hysteresis label and
    // edit. Only the hysteresis edit is positive-only, and column 4 takes the spare width.
    for (int s = 1; s <= 2; ++s) {
        const int row = s - 1;
        levels->addWidget(makeLabel(gbUstParams, numbered("lbLevel", s), QStringLiteral("Уставка %1").arg(s)), row, 0);
        levels->addWidget(setpointEdit(gbUstParams, numbered("edLevel", s), false), row, 1);
        levels->addWidget(makeLabel(gbUstParams, numbered("lbHisteresis", s), QStringLiteral("Гистерезис %1").arg(s)),
                          row, 2);
        levels->addWidget(setpointEdit(gbUstParams, numbered("edHisteresis", s), true), row, 3);
    }
    levels->setColumnStretch(4, 1);
    column->addWidget(gbUstParams);

    gbRelaySettings =
        makeGroup(pnFixedSettings, QStringLiteral("gbRelaySettings"), QStringLiteral("Настройки срабатывания реле"));
    auto* relays = new QVBoxLayout(gbRelaySettings);
    auto* both = new QHBoxLayout;
    both->addWidget(buildRelayGroup(gbRelaySettings, 1));
    both->addWidget(buildRelayGroup(gbRelaySettings, 2));
    relays->addLayout(both);
    auto* noise = new QHBoxLayout;
    noise->addWidget(makeLabel(gbRelaySettings, QStringLiteral("lbMazhoriki"), QStringLiteral("Уровень защиты от помех")));
    // A plain numeric edit: only its tooltip names the 1..8 range, and no setpoint key filter is
    // installed.
    edMazhoriki = makeNumericEdit(gbRelaySettings, QStringLiteral("edMazhoriki"));
    edMazhoriki->setToolTip(QStringLiteral("1..8"));
    edMazhoriki->setMaximumWidth(60);
    noise->addWidget(edMazhoriki);
    noise->addWidget(makeLabel(gbRelaySettings, QStringLiteral("lbMazhorikiUnit"), QStringLiteral("c")));
    noise->addStretch(1);
    relays->addLayout(noise);
    column->addWidget(gbRelaySettings);
}

QGroupBox* RelayPage::buildRelayGroup(QWidget* parent, int relay)
{
    QGroupBox* group = makeGroup(parent, numbered("gbRelay", relay), QStringLiteral("Реле %1").arg(relay));
    auto* column = new QVBoxLayout(group);
    // Each setpoint gets one exclusive pair per relay. Relay 1, setpoint 2 gives "btnLevelMoreU12"
    // for the "А < Уст2" button and "btnUMoreLevel12" for "А > Уст2".
    for (int s = 1; s <= 2; ++s) {
        auto* row = new QHBoxLayout;
        QPushButton* less = toggleButton(group, numbered("btnLevelMoreU", relay, s), QStringLiteral("А < Уст%1").arg(s));
        QPushButton* more = toggleButton(group, numbered("btnUMoreLevel", relay, s), QStringLiteral("А > Уст%1").arg(s));
        pairUp(less, more);
        row->addWidget(less);
        row->addWidget(more);
        row->addStretch(1);
        column->addLayout(row);
    }
    QGroupBox* sensorBreak =
        makeGroup(group, numbered("gbSensorBreak", relay), QStringLiteral("При обрыве датчика"));
    auto* breakRow = new QHBoxLayout(sensorBreak);
    breakRow->addWidget(toggleButton(sensorBreak, numbered("btnOnSensorBreak", relay), QStringLiteral("Включить")));
    breakRow->addStretch(1);
    column->addWidget(sensorBreak);
    column->addWidget(makeCheck(group, numbered("chbRelay", relay), QStringLiteral("Установить принудительно")));
    return group;
}

void RelayPage::buildTable()
{
    pnTableSettings = makePanel(this, QStringLiteral("pnTableSettings"));
    auto* column = new QVBoxLayout(pnTableSettings);
    column->setContentsMargins(0, 0, 0, 0);
    // The headers are hidden because row 0 and column 0 hold the titles from writeTitles. Editing,
    // selection and focus are off, so only the cell widgets take input. Scroll bars are off
    // because sizeTableCells fits every cell inside the widget.
    sgRelaysVsUsts = new QTableWidget(kRelayTableRows, kRelayTableColumns, pnTableSettings);
    sgRelaysVsUsts->setObjectName(QStringLiteral("sgRelaysVsUsts"));
    sgRelaysVsUsts->horizontalHeader()->hide();
    sgRelaysVsUsts->verticalHeader()->hide();
    sgRelaysVsUsts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRelaysVsUsts->setSelectionMode(QAbstractItemView::NoSelection);
    sgRelaysVsUsts->setFocusPolicy(Qt::NoFocus);
    sgRelaysVsUsts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgRelaysVsUsts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgRelaysVsUsts->setMinimumSize(700, 330);
    // The page filters its own table, so the cells are resized whenever the table is.
    sgRelaysVsUsts->installEventFilter(this);
    column->addWidget(sgRelaysVsUsts, 1);

    auto* delay = new QHBoxLayout;
    delay->addWidget(
        makeLabel(pnTableSettings, QStringLiteral("lbNewMazhoriki"), QStringLiteral("Задержка срабатывания реле")));
    // Uses the positive-only setpoint edit, but its tooltip is then replaced with 0..255.
    edNewMazhoriki = setpointEdit(pnTableSettings, QStringLiteral("edNewMazhoriki"), true);
    edNewMazhoriki->setToolTip(QStringLiteral("0..255"));
    edNewMazhoriki->setMaximumWidth(80);
    delay->addWidget(edNewMazhoriki);
    delay->addWidget(makeLabel(pnTableSettings, QStringLiteral("lbNewMazhorikiUnit"), QStringLiteral("с")));
    delay->addStretch(1);
    column->addLayout(delay);
}

bool RelayPage::eventFilter(QObject* watched, QEvent* event)
{
    // The event always goes on to the base filter, so resizing is observed, not consumed.
    if (watched == sgRelaysVsUsts && event->type() == QEvent::Resize) {
        sizeTableCells();
    }
    return QWidget::eventFilter(watched, event);
}

// Equal cells that fill the grid.
void RelayPage::sizeTableCells()
{
    // Holds back 4 pixels, then gives each cell its share minus one. For example, a 704-pixel-wide
    // table with 10 columns gives (704-4)/10-1 = 69 per column. qMax keeps at least 1 pixel before
    // the table has a real size.
    const int width = (sgRelaysVsUsts->width() - 4) / kRelayTableColumns - 1;
    const int height = (sgRelaysVsUsts->height() - 4) / kRelayTableRows - 1;
    for (int c = 0; c < kRelayTableColumns; ++c) {
        sgRelaysVsUsts->setColumnWidth(c, qMax(width, 1));
    }
    for (int r = 0; r < kRelayTableRows; ++r) {
        sgRelaysVsUsts->setRowHeight(r, qMax(height, 1));
    }
}

void RelayPage::writeTitles()
{
    // Title cells are only enabled, so they are neither selectable nor editable. They are centred
    // and painted with the window background so they read as headers.
    const auto title = [this](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        item->setBackground(palette().window());
        sgRelaysVsUsts->setItem(row, column, item);
    };
    for (int c = 1; c < kRelayTableColumns; ++c) {
        title(0, c, relayTableColumnTitle(c));
    }
    for (int r = 1; r < kRelayTableRows; ++r) {
        title(r, 0, relayTableRowTitle(r));
    }
    // The corner cell gets an empty item.
    title(0, 0, QString());
}

// Rebuilds the table from scratch: it resets the model and rewrites the titles. For OneChannel12
// only, it then creates a button for each relay and column, plus a level edit, a hysteresis edit
// and a type button per setpoint. Other kinds end with titles alone.
void RelayPage::RepaintRelayTable(DeviceKind kind)
{
    sizeTableCells();
    sgRelaysVsUsts->clearContents(); // releases the cell controls built before
    // The model is reset before the controls are made, so showTableState paints defaults, not the
    // previous device's state.
    table_ = RelayTableState{};
    writeTitles();
    if (kind != DeviceKind::OneChannel12) {
        return;
    }
    for (int r = 1; r <= relayCount(); ++r) {
        for (int c = 1; c <= kRelayColumns; ++c) {
            sgRelaysVsUsts->setCellWidget(r, c, CreateRelayButton(r, c));
        }
    }
    for (int k = 1; k <= setpointCount(); ++k) {
        sgRelaysVsUsts->setCellWidget(kLevelRow, k, CreateUstHistEdit(kLevelRow, k));
        sgRelaysVsUsts->setCellWidget(kHysteresisRow, k, CreateUstHistEdit(kHysteresisRow, k));
        sgRelaysVsUsts->setCellWidget(kTypeRow, k, CreateTypeButton(k));
    }
    showTableState();
}

// The object name carries the row and column, which relayButtonCell recovers on click. The
// forced-column button is not checkable: each click goes to btnCompModeClick, and its left-aligned
// text is padded past the glyph.
QPushButton* RelayPage::CreateRelayButton(int row, int column)
{
    auto* button = new QPushButton(sgRelaysVsUsts);
    button->setObjectName(relayCellName("btn", row, column));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    if (column == kForcedColumn) {
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: %1px;").arg(kTextMargin));
        connect(button, &QPushButton::clicked, this, [this, button] { btnCompModeClick(button); });
    } else {
        // Each link button is a group of its own, and may be up.
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, button] { btnRelayVsUstClick(button); });
    }
    return button;
}

QPushButton* RelayPage::CreateTypeButton(int column)
{
    auto* button = new QPushButton(sgRelaysVsUsts);
    button->setObjectName(relayCellName("btn", kTypeRow, column));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    connect(button, &QPushButton::clicked, this, [this, button] { btnLevelMode1Click(button); });
    return button;
}

QLineEdit* RelayPage::CreateUstHistEdit(int row, int column)
{
    QLineEdit* edit = setpointEdit(sgRelaysVsUsts, relayCellName("ed", row, column), row == kHysteresisRow);
    QFont font = edit->font();
    font.setPointSize(kEditPointSize);
    edit->setFont(font);
    edit->setFrame(false);
    return edit;
}

// A button whose name does not resolve to a cell is ignored. kAdvanceState goes to the model,
// which decides the resulting state.
void RelayPage::btnRelayVsUstClick(QAbstractButton* button)
{
    if (const auto cell = relayButtonCell(button->objectName())) {
        SetbtnRelayVsUstState(cell->row, cell->column, kAdvanceState);
    }
}

void RelayPage::btnLevelMode1Click(QAbstractButton* button)
{
    if (const auto cell = relayButtonCell(button->objectName())) {
        SetbtnLevelState(cell->column, kAdvanceState);
    }
}

void RelayPage::btnCompModeClick(QAbstractButton* button)
{
    if (const auto cell = relayButtonCell(button->objectName())) {
        SetbtnCompState(cell->row, kAdvanceState);
    }
}

QPushButton* RelayPage::cellButton(int row, int column) const
{
    return sgRelaysVsUsts->findChild<QPushButton*>(relayCellName("btn", row, column));
}

// Qt has already toggled a checkable button on click. setChecked then replaces that with the
// model's returned state, so the button shows the model, not the click.
void RelayPage::SetbtnRelayVsUstState(int relay, int column, int state)
{
    const int shown = table_.setLinkState(relay, column, state);
    // If no control exists for the cell, only the model changes.
    if (QPushButton* button = cellButton(relay, column)) {
        button->setChecked(shown != 0);
        button->setIcon(relayGlyphIcon(shown != 0 ? GlyphLinked : GlyphNone));
    }
}

void RelayPage::SetbtnLevelState(int setpoint, int state)
{
    const int shown = table_.setSetpointType(setpoint, state);
    if (QPushButton* button = cellButton(kTypeRow, setpoint)) {
        button->setText(setpointTypeCaption(shown));
        button->setIcon(relayGlyphIcon(setpointTypeGlyph(shown)));
    }
}

void RelayPage::SetbtnCompState(int relay, int state)
{
    const int shown = table_.setForcedState(relay, state);
    if (QPushButton* button = cellButton(relay, kForcedColumn)) {
        button->setText(forcedCaption(shown));
        button->setIcon(relayGlyphIcon(forcedGlyph(shown)));
    }
}

// Every table button shows the model's state.
void RelayPage::showTableState()
{
    // Taken as a copy because every Set* call writes into table_. Reading from the copy keeps the
    // loop from seeing its own changes.
    const RelayTableState state = table_;
    for (int r = 1; r <= relayCount(); ++r) {
        // Columns 1..kBreakColumn hold link buttons. The forced column is set separately with its
        // own caption and glyph.
        for (int c = 1; c <= kBreakColumn; ++c) {
            SetbtnRelayVsUstState(r, c, state.cell(r, c));
        }
        SetbtnCompState(r, state.cell(r, kForcedColumn));
    }
    for (int k = 1; k <= setpointCount(); ++k) {
        SetbtnLevelState(k, state.setpointType(k));
    }
}

void RelayPage::applyKind(DeviceKind kind, const QString&)
{
    kind_ = kind;
    // Any kind other than these and OneChannel12 shows neither panel. The table is rebuilt for
    // every kind, dropping the earlier cell controls.
    const bool fixed = kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator;
    pnFixedSettings->setVisible(fixed);
    pnTableSettings->setVisible(kind == DeviceKind::OneChannel12);
    RepaintRelayTable(kind);
}

void RelayPage::tableToControls(ControlState& state) const
{
    // For other kinds the state is left untouched.
    if (kind_ == DeviceKind::OneChannel12) {
        table_.toControls(state);
    }
}

void RelayPage::showTable(const ControlState& state)
{
    // The buttons are repainted only when fromControls accepts the state. Otherwise they keep
    // their current look.
    if (kind_ == DeviceKind::OneChannel12 && table_.fromControls(state)) {
        showTableState();
    }
}

} // namespace velt
