/*
 * Holds the DAC point table and the steps that make the device drive a point's current.
 * driveDacPoint saves the device parameters, then lets setUpDacPoint set the output and input
 * channels in the session image for the point's mode and nominal current. It then waits out the
 * settling and writes the parameters. setUpDacPoint also checks the stored zero and scale cells of
 * that mode against the channel's limits and may replace them with defaults, written through
 * writeDacCoefficientsStep. The per-run flags p.dac.askDefaults and p.dac.useDefaults carry the
 * operator's answer from one point to the next.
 */
#include "procedures/DacSteps.h"

#include "device/MemoryImage.h"
#include "procedures/CalibrationFormulas.h"
#include "procedures/FinishQuestion.h"
#include "procedures/ParameterSave.h"
#include "procedures/Procedure.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"

namespace velt {

namespace {

struct DacPoint {
    int point;
    int nominal;
    int mode;
};
// Point 3 has no entry, so dacPointNominal(3) gives 0 and dacPointMode(3) falls back to the 4-20
// mode.
constexpr DacPoint kDacPoints[] = {{0, 1, kDacMode05}, {1, 5, kDacMode05}, {2, 4, kDacMode420}, {4, 20, kDacMode420}};

const DacPoint* findPoint(int point)
{
    for (const DacPoint& p : kDacPoints) {
        if (p.point == point) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

int dacModeOfModeSet(int code)
{
    // Codes add 10 for the 0-5 mode and 1 for the 4-20 mode: 11 and 10 give the 0-5 mode, 1 gives
    // the 4-20 mode.
    return code < 10 ? kDacMode420 : kDacMode05;
}

int dacPointNominal(int point)
{
    const DacPoint* p = findPoint(point);
    return p ? p->nominal : 0;
}

int dacPointMode(int point)
{
    const DacPoint* p = findPoint(point);
    return p ? p->mode : kDacMode420;
}

bool writeDacCoefficientsStep(Procedure& p)
{
    // A missing hook counts as a failed write. A failure resets the progress bar and raises the
    // session error flag.
    if (p.hooks.writeDacCoefficients && p.hooks.writeDacCoefficients()) {
        return true;
    }
    p.display.setProgress(0);
    p.session.errorFlag = true;
    return false;
}

bool setUpDacPoint(Procedure& p, int point, int* nominal)
{
    DeviceSession& session = p.session;
    const Settings& settings = p.settings;
    const DeviceIdentity identity = session.identity();
    const DeviceKind kind = identity.kind;
    const QString& family = identity.familyMajVer;
    const int output = p.channels.output;
    const int input = p.channels.input;
    const bool mode05 = dacPointMode(point) == kDacMode05;
    *nominal = dacPointNominal(point);
    if (kind == DeviceKind::Indicator) {
        return true;
    }

    // The output is put into the point's mode with that mode's full range. The input range
    // collapses to the nominal, min equal to max (for example 20 at the 20 mA point), with 3
    // characters and no square root.
    QByteArray image = session.image(kind);
    const auto set = [&](const char* name, int channel, double value) {
        setFieldValue(image, kind, family, name, channel, value);
    };
    set("Rezhim", output, mode05 ? kDacMode05 : kDacMode420);
    set("Obriv", output, 0);
    set("OutputMin", output, mode05 ? 0 : 4);
    set("OutputMax", output, mode05 ? 5 : 20);
    set("InputMin", input, *nominal);
    set("InputMax", input, *nominal);
    set("NumChars", input, 3);
    set("SQRT", input, 0);
    // On the four-channel kind the square root and Obriv cells are cleared on every channel, not
    // only on the ones in use.
    if (kind == DeviceKind::FourChannel) {
        for (int channel = 1; channel <= 4; ++channel) {
            set("SQRT", channel, 0);
            set("Obriv", channel, 0);
        }
    }

    const auto c = static_cast<std::size_t>(output - 1);
    const char* zeroName = mode05 ? "NullDreif05" : "NullDreif420";
    const char* scaleName = mode05 ? "MasKoef05" : "MasKoef420";
    const DacLimits zeroLimits = mode05 ? settings.dacI01.at(c) : settings.dacI04.at(c);
    const DacLimits scaleLimits = mode05 ? settings.dacI05.at(c) : settings.dacI20.at(c);
    const auto zero = static_cast<long long>(fieldValue(image, kind, family, zeroName, output).value_or(0));
    const auto scale = static_cast<long long>(fieldValue(image, kind, family, scaleName, output).value_or(0));
    // The configured image reaches the session before the limit check, whatever the check decides.
    session.setImage(kind, image);
    if (withinLimits(zero, zeroLimits.min, zeroLimits.max) && withinLimits(scale, scaleLimits.min, scaleLimits.max)) {
        return true;
    }
    // The question is asked only at the first out-of-limit point of a run. The answer stays in
    // useDefaults, so later out-of-limit points write the defaults, or keep their cells, without
    // asking again.
    if (p.dac.askDefaults) {
        p.dac.useDefaults = p.op.askYesNo(
            QStringLiteral("Градуировочные коэффициенты выходят за допустимые пределы.\r\nПрибор может неправильно "
                           "отградуироваться.\r\nЗагрузить значения по умолчанию?"),
            QStringLiteral("Ошибка"), MessageIcon::Question);
        p.dac.askDefaults = false;
    }
    // Declined: the out-of-limit cells stay, and the point goes on.
    if (!p.dac.useDefaults) {
        return true;
    }
    set(zeroName, output, mode05 ? settings.dacI01Def.at(c) : settings.dacI04Def.at(c));
    set(scaleName, output, mode05 ? settings.dacI05Def.at(c) : settings.dacI20Def.at(c));
    session.setImage(kind, image);
    // Once the defaults are written, settling starts, so driveDacPoint waits for the device before
    // it writes the parameters.
    if (writeDacCoefficientsStep(p)) {
        p.settling.start();
        return true;
    }
    // A failed write marks the run for finishing. If a cancel was also requested, the mark is
    // cleared and the cancel question decides: finishing returns false, going on returns true.
    session.run.confirmFinish();
    if (session.run.cancelRequested()) {
        session.run.clearFinishConfirmed();
        if (cancelQuestion(p.session, p.op, MessageIcon::Warning)) {
            return false;
        }
        return true;
    }
    return false;
}

bool driveDacPoint(Procedure& p, int point, const StepControls& controls)
{
    DeviceSession& session = p.session;
    // The parameters are saved first. A save error or an unsaved state ends the step, and the
    // cancel question is asked only when a cancel was requested.
    saveDeviceParameters(p, controls, true);
    if (session.errorFlag || !p.parameters.saved) {
        if (session.run.cancelRequested()) {
            cancelQuestion(p.session, p.op, MessageIcon::Warning);
        }
        return false;
    }
    p.display.status(controls, QStringLiteral("Запись необходимых параметров прибора"));
    int nominal = 0;
    if (!setUpDacPoint(p, point, &nominal)) {
        return false;
    }
    p.display.setProgress(50);
    // Any settling started by a defaults write is waited out before the cancel check and the
    // parameter write.
    if (!p.settling.waitOrCancel(p.display, controls)) {
        session.errorFlag = true;
        return false;
    }
    if (session.run.cancelRequested()) {
        session.run.confirmFinish();
        return false;
    }
    p.display.log(controls, QStringLiteral("Формирование тока ") + QString::number(nominal) + QStringLiteral(" мА."));
    if (!writeDeviceParameters(p, {0, 100})) {
        return false;
    }
    p.display.setProgress(100);
    // The settling restarts with the DAC settling time once the device has its new parameters.
    p.settling.interval = p.settings.settingTimeDac;
    p.settling.start();
    return true;
}

} // namespace velt
