// The charts window beside the main window: its slots follow the device kind,
// and the readings page's "Графики" toggle shows and hides it.
#include "ui/MainWindow.h"

#include "device/MemoryImage.h"
#include "device/SerialNumber.h"
#include "shell/DeviceDescription.h"
#include "ui/dialogs/ChartsWindow.h"
#include "ui/pages/ConnectionActions.h"
#include "ui/pages/ReadingsActions.h"
#include "ui/widgets/ScreenPlacement.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>

#include <cmath>

namespace velt {

void MainWindow::wireCharts()
{
    // A saved or printed chart names the device it shows; the serial number
    // only once it was read from that device.
    form4_->deviceText = [this] {
        const DeviceIdentity identity = session_.identity();
        if (!identity.identified) {
            return QString();
        }
        QString text = deviceKindName(identity.kind, identity.familyMajVer);
        const FieldRow* row = findField(identity.kind, identity.familyMajVer, "SerialNo");
        if (row != nullptr && session_.holds(identity.kind, fieldOffset(*row, 1), 4)) {
            const QByteArray image = session_.image(identity.kind);
            if (const auto word = fieldValue(image, identity.kind, identity.familyMajVer, "SerialNo")) {
                const SerialEdits edits = decodeSerialNo(static_cast<std::uint32_t>(*word));
                return text + QStringLiteral(", зав. № ") +
                       (edits.hyphen ? edits.number1 + QLatin1Char('-') + edits.number2 : edits.number1);
            }
        }
        return text + QStringLiteral(", зав. № не прочитан");
    };
    const auto reshape = [this] {
        const DeviceIdentity identity = session_.identity();
        form4_->setSlotButtonCount(identity.kind, identity.familyMajVer);
        // On the one-input kinds the slots plot setpoints: lines drawn for
        // another device would mean something else.
        if (kindDescription(identity.kind).inputChannels == 1) {
            form4_->releaseSlots();
        }
    };
    reshape();
    connect(connectionActions_.get(), &ConnectionActions::kindChanged, form4_, reshape);

    if (auto* toggle = findControl<QAbstractButton>(this, QStringLiteral("btnFormGraph"))) {
        connect(toggle, &QAbstractButton::toggled, form4_, [this](bool down) {
            if (down) {
                // Wholly on the screen, however small it is or wherever the main window stands.
                placeOnScreen(form4_, this);
                form4_->show();
                form4_->raise();
            } else {
                form4_->hide();
            }
        });
        connect(form4_, &ChartsWindow::closed, toggle, [toggle] { toggle->setChecked(false); });
    }

    // Every cycle shown adds its points; a slot the kind does not fill is NaN.
    connect(readingsActions_.get(), &ReadingsActions::cycleShown, form4_,
            [this](const QTime& timeOfDay, const ChartSlots& values, bool firstPoint) {
                if (firstPoint) {
                    form4_->setFirstPoint();
                }
                for (int slot = 1; slot <= static_cast<int>(values.size()); ++slot) {
                    const double value = values.at(static_cast<std::size_t>(slot - 1));
                    if (!std::isnan(value)) {
                        form4_->addPoint(slot, timeOfDay, value, firstPoint ? 0 : 1);
                    }
                }
            });
}

} // namespace velt
