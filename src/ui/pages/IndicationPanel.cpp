/*
 * Builds and reshapes the indication controls inside pnIndication. buildIndicationPanel places
 * four channel groups in a two-column grid and builds a settings grid of numeric rows plus a mode
 * combo, then inserts both into the panel's existing vertical layout. applyIndicationKind later
 * switches between the channel groups and the time, mode and channel controls according to device
 * kind and family. Both functions find controls by object name, so the names built here and the
 * names listed there must match.
 */
#include "ui/pages/IndicationPanel.h"

#include "shell/DeviceDescription.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velt {

namespace {

// This is the number of channel groups that are both built and toggled.
constexpr int kChannels = 4;

// A label, an edit and its up-down in one row of a grid.
void addNumberRow(QWidget* parent, QGridLayout* grid, int row, const QString& stem, const QString& caption, int min,
                  int max, int value)
{
    // The label, edit and up-down are named lb, ed and upd plus the stem; these are the names
    // applyIndicationKind hides and shows.
    grid->addWidget(makeLabel(parent, QStringLiteral("lb") + stem, caption), row, 0);
    auto* pair = new QHBoxLayout;
    QLineEdit* edit = makeNumericEdit(parent, QStringLiteral("ed") + stem);
    edit->setMaximumWidth(60);
    pair->addWidget(edit);
    // The UpDown is built around the edit with its range and start value, for example 1..4
    // starting at 1 for brightness.
    pair->addWidget(new UpDown(edit, QStringLiteral("upd") + stem, min, max, value));
    pair->addStretch(1);
    grid->addLayout(pair, row, 1);
}

} // namespace

void buildIndicationPanel(QWidget* pnIndication)
{
    // Precondition: pnIndication already holds a QVBoxLayout with its title at index 0, because
    // the inserts below go to positions 1 and 2 of it.
    auto* column = static_cast<QVBoxLayout*>(pnIndication->layout());
    auto* channels = new QGridLayout;
    for (int n = 1; n <= kChannels; ++n) {
        const QString number = QString::number(n);
        QGroupBox* group =
            makeGroup(pnIndication, QStringLiteral("gbIndicatorCnanel") + number, QStringLiteral("Канал ") + number);
        auto* boxes = new QVBoxLayout(group);
        boxes->addWidget(makeCheck(group, QStringLiteral("chbLEDEn") + number, QStringLiteral("Индикатор состояния")));
        boxes->addWidget(makeCheck(group, QStringLiteral("chbIndEn") + number, QStringLiteral("СД-индикатор")));
        // Channels 1 to 4 land at cells (0,0), (0,1), (1,0) and (1,1).
        channels->addWidget(group, (n - 1) / 2, (n - 1) % 2);
    }
    // An empty third column takes the spare width, so the two group columns keep their natural
    // size.
    channels->setColumnStretch(2, 1);

    QWidget* settings = makePanel(pnIndication, QStringLiteral("pnIndicationSettings"));
    auto* grid = new QGridLayout(settings);
    grid->setContentsMargins(0, 0, 0, 0);
    addNumberRow(settings, grid, 0, QStringLiteral("Brightness"), QStringLiteral("Яркость индикаторов"), 1, 4, 1);
    addNumberRow(settings, grid, 1, QStringLiteral("IndicationTime"), QStringLiteral("Время индикации, с"), 2, 100, 2);
    grid->addWidget(makeLabel(settings, QStringLiteral("lbIndicationRegime"), QStringLiteral("Режим индикации")), 2, 0);
    QComboBox* regime = makeCombo(settings, QStringLiteral("cbIndicationRegime"));
    regime->addItems({QStringLiteral("Автоперебор"), QStringLiteral("Ручной"), QStringLiteral("Яркость")});
    grid->addWidget(regime, 2, 1, Qt::AlignLeft);
    // The manual channel uses the same 1..4 range as the four channel groups.
    addNumberRow(settings, grid, 3, QStringLiteral("Chanel"), QStringLiteral("Канал"), 1, 4, 1);
    grid->setColumnStretch(2, 1);

    // Below the title, above the stretch and the buttons.
    column->insertLayout(1, channels);
    // The settings go in at index 2 after the channel grid took index 1, giving the order title,
    // channels, settings.
    column->insertWidget(2, settings);
}

void applyIndicationKind(QWidget* pnIndication, DeviceKind kind, const QString& family)
{
    // The XX layout needs both the four-channel kind and an XX family; any other combination shows
    // the channel groups.
    const bool xx = kind == DeviceKind::FourChannel && isXxFamily(family);
    for (int n = 1; n <= kChannels; ++n) {
        // The %1 argument yields gbIndicatorCnanel1 to gbIndicatorCnanel4, matching the names
        // built above.
        setControlVisible(pnIndication, QStringLiteral("gbIndicatorCnanel%1").arg(n), !xx);
    }
    // The brightness row is not in this list, so it shows for every kind.
    for (const char* name : {"lbIndicationTime", "edIndicationTime", "updIndicationTime", "lbIndicationRegime",
                             "cbIndicationRegime", "lbChanel", "edChanel", "updChanel"}) {
        setControlVisible(pnIndication, QLatin1String(name), xx);
    }
}

} // namespace velt
