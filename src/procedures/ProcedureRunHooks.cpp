#include "procedures/ProcedureRunHooks.h"

#include "procedures/Procedure.h"
#include "shell/NumberText.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

#include <QLocale>

namespace velt {

RunHooks procedureRunHooks(Procedure& procedure, std::function<void(int percent)> calibrationProgress)
{
    RunHooks hooks;
    hooks.step = [&procedure](const StepCall& call) {
        const ProcedurePageNames& page = *call.page;
        const StepControls controls{page.cancel, QString(), page.current, page.runLog, page.instruction, page.stepList};
        return procedure.kalibrActionProc(call.action, call.parameter, call.finish, controls, call.variant) ==
               StepOutcome::Finished;
    };
    hooks.parametersKnown = [&procedure] { return procedure.parametersKnown(); };
    hooks.restoreParameters = [&procedure] {
        procedure.putBackSavedParameters();
        return procedure.writeParameters({0, 100});
    };
    hooks.calibrationProgress = std::move(calibrationProgress);
    hooks.channels = [&procedure](int input, int output) {
        procedure.data.calibratedChannel = input;
        procedure.data.outputChannel = output;
    };
    hooks.deviceReading = [&procedure](int variant) {
        const ProcedureData& data = procedure.data;
        return variant == 3 ? data.farthestLow : variant == 4 ? data.farthestMid : data.farthestHigh;
    };
    return hooks;
}

bool checkACPCalibVoltage(const Settings& settings, Operator& op)
{
    struct Point {
        const QString& text;
        const char* which; // "нижней" / "верхней"
        const char* key;
    };
    const Point points[] = {{settings.calibPointMin, "нижней", "CalibPointMin"},
                            {settings.calibPointMax, "верхней", "CalibPointMax"}};
    for (const Point& point : points) {
        QString text = point.text;
        text.replace(QLatin1Char('.'), QLocale().decimalPoint());
        const auto value = parseLocaleDouble(text);
        const QString tail = QStringLiteral("\r\nИзмените значение параметра \"") + QLatin1String(point.key) +
                             QStringLiteral("\" в ini-файле и перезагрузите программу.");
        const QString which = QString::fromUtf8(point.which);
        if (!value) {
            op.showMessage(QStringLiteral("Занчение ") + which + QStringLiteral(" калибровочной точки не является числом!") +
                               tail,
                           QStringLiteral("Ошибка"), MessageIcon::Error);
            return true;
        }
        if (*value < 0.0 || *value > 10.0) {
            op.showMessage(QStringLiteral("Занчение ") + which +
                               QStringLiteral(" калибровочной точки должно лежать в пределах 0..10В!") + tail,
                           QStringLiteral("Ошибка"), MessageIcon::Error);
            return true;
        }
    }
    return false;
}

} // namespace velt
