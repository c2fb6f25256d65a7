// The shape of the window for the session's device kind and family.
#include "ui/MainWindow.h"

#include "shell/DeviceDescription.h"
#include "ui/ParamShape.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/ParametersPage.h"
#include "ui/widgets/Widgets.h"

#include <QComboBox>

namespace velt {

void MainWindow::SetControlsToCurrentPriborType()
{
    const UnitList units = unitsOfFamily(session_.identity().familyMajVer);
    QStringList targets{QStringLiteral("cbOtobrVelichina1"), QStringLiteral("cbOtobrVelichina2")};
    if (units.alsoOtobrVelichina) {
        targets << QStringLiteral("cbOtobrVelichina");
    }
    for (const QString& name : targets) {
        if (auto* combo = findControl<QComboBox>(this, name)) {
            combo->clear();
            combo->addItems(units.units);
            combo->setCurrentIndex(units.units.isEmpty() ? -1 : 0);
        }
    }
    applyParamShape(this, parameters_->pcParam, session_.identity().kind);
    measurement_->applyKind(session_.identity().kind, session_.identity().familyMajVer);
}

} // namespace velt
