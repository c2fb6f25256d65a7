/*
 * Maps each step action to the Russian name a run record gives its step.
 */
#include "procedures/StepAction.h"

namespace velt {

QString stepActionTitle(StepAction action)
{
    switch (action) {
    case StepAction::DeviceOutputCurrent:
        return QStringLiteral("Формирование тока прибором");
    case StepAction::CalibratorCurrent:
        return QStringLiteral("Формирование тока КАЛМ");
    case StepAction::DeviceMeasurement:
        return QStringLiteral("Измерение тока прибором");
    case StepAction::CalibratorMeasurement:
        return QStringLiteral("Измерение тока КАЛМ");
    case StepAction::PrepareInput:
        return QStringLiteral("Запись параметров прибора");
    case StepAction::Reconnect:
        return QStringLiteral("Связь с прибором");
    case StepAction::WriteAdcCoefficients:
        return QStringLiteral("Запись коэффициентов АЦП");
    case StepAction::WriteDacCoefficients:
        return QStringLiteral("Запись коэффициентов ЦАП");
    case StepAction::WriteOtherSettings:
        return QStringLiteral("Запись прочих настроек");
    }
    // A value outside the named members, such as one cast from an int, falls out of the switch and
    // gets the generic step name.
    return QStringLiteral("Шаг процедуры");
}

} // namespace velt
