#pragma once

#include "calibrator/CalibratorLink.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "sim/SimBus.h"
#include "sim/SimCalibrator.h"
#include "sim/SimLine.h"
#include "support/ScriptedOperator.h"

#include <QLocale>
#include <memory>
#include <optional>

namespace velt::test {

// A simulated calibrator alone on the calibrator line "SIM2", with the
// exchange, the calibrator link and a recording operator. Waits are real
// but the settings keep them short; a procedure is marked running and the
// link serves it with the procedure's finish question, as the procedures
// that use the link do.
struct CalibratorFixture {
    CalibratorFixture()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        settings.delayBetweenCommands = 0;
        settings.settingTimeAdc = 0;
        settings.timeBetweenMeasurements = 0;
        session.calibratorPort = sim::kSimCalibratorPort;
        session.calibratorAddress = 1;
        procedure.emplace(session.run, GuardedRun::AdcCalibration);
        link.setServesProcedure(true);
        bus->setWireTimeScale(0.0);
        bus->addStation(calibrator);
    }
    ~CalibratorFixture() { QLocale::setDefault(QLocale::c()); }

    // The calibrator requests that reached the line, as "K<code>" for a key,
    // "F" for a follow-up, "S" for a setup request, "I" identify, "R" read.
    QStringList keyLog() const
    {
        QStringList out;
        for (const QByteArray& frame : bus->requests()) {
            const QByteArray body = frame.left(frame.lastIndexOf(';') + 1);
            if (body.contains(";11;37;0;1;")) {
                out.append(QStringLiteral("K") + QString::fromLatin1(body.split(';').value(5)));
            } else if (body.endsWith(";11;469;1;1;1;")) {
                out.append(QStringLiteral("F"));
            } else if (body.contains(";11;")) {
                out.append(QStringLiteral("S"));
            } else if (body.endsWith(";0;")) {
                out.append(QStringLiteral("I"));
            } else if (body.endsWith(";1;1;")) {
                out.append(QStringLiteral("R"));
            }
        }
        return out;
    }

    std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimCalibrator> calibrator = std::make_shared<sim::SimCalibrator>();
    Settings settings;
    DeviceSession session;
    ScriptedOperator op;
    LineMaker maker = sim::simLineMaker({{sim::kSimCalibratorPort, bus}});
    Exchange exchange{session, settings, op, [this](const QString& name) { return maker(name); }};
    // The procedure's finish question, as a calibration asks it.
    CalibratorHooks finishQuestion()
    {
        CalibratorHooks hooks;
        hooks.askFinish = [this] {
            return op.askYesNo(QStringLiteral("Завершить градуировку?"), QStringLiteral("Внимание!"),
                               MessageIcon::Warning);
        };
        return hooks;
    }
    CalibratorLink link{exchange, finishQuestion()};
    // The procedure the link works for (the fixture starts one).
    std::optional<RunGuard> procedure;
};

} // namespace velt::test
