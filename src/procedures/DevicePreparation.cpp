/*
 * Prepares the device for measuring the calibrated input. The device's parameters are saved first,
 * the session's memory image is edited for the run's input and output channels, and the parameters
 * are written back. prepareInputMeasurement relies on saveDeviceParameters having kept the image
 * from before any change, so the run's finish can put it back. dacModeText supplies the mode text
 * for the log line.
 */
#include "procedures/DevicePreparation.h"

#include "device/MemoryImage.h"
#include "procedures/FinishQuestion.h"
#include "procedures/ParameterSave.h"
#include "procedures/Procedure.h"
#include "shell/DeviceSession.h"

namespace velt {

const char* dacModeText(int mode)
{
    constexpr const char* kModes[] = {"Отключен", "0-5 mA", "0-20 mA", "4-20 mA"};
    // Modes outside 0..3 give an empty text, so the log line then ends with its prefix alone. For
    // example, mode 2 gives "0-20 mA".
    return mode >= 0 && mode < 4 ? kModes[mode] : "";
}

bool prepareInputMeasurement(Procedure& p, int dacMode, const StepControls& controls)
{
    DeviceSession& session = p.session;
    p.display.status(controls, QStringLiteral("Запись необходимых параметров прибора"));
    // With markSaved true, later calls in the same run return at once without reading again, so
    // the kept image stays the one from before this step's edits.
    const bool read = saveDeviceParameters(p, controls, true);
    if (session.errorFlag || !read) {
        // A Cancel seen during the read asks the finish question. Either answer returns false
        // here; the session's flags tell the caller whether to finish.
        if (session.run.cancelRequested()) {
            cancelQuestion(p.session, p.op, MessageIcon::Warning);
        }
        // Without the device's own parameters nothing may be changed.
        return false;
    }

    const DeviceIdentity identity = session.identity();
    const DeviceKind kind = identity.kind;
    const QString& family = identity.familyMajVer;
    const int input = p.channels.input;
    const int output = p.channels.output;
    const bool indicator = kind == DeviceKind::Indicator;
    // The image is copied and edited through set, then stored back with setImage. The edits reach
    // the device only with the write at the end.
    QByteArray image = session.image(kind);
    const auto set = [&](const char* name, int channel, double value) {
        setFieldValue(image, kind, family, name, channel, value);
    };
    set("InputMin", input, 4);
    set("InputMax", input, 20);
    // Indicators get no output range or DAC mode. The remaining fields are set for every kind.
    if (!indicator) {
        set("OutputMin", output, 4);
        set("OutputMax", output, 20);
        set("Rezhim", output, dacMode);
    }
    set("Obriv", output, 0);
    set("SQRT", input, 0);
    set("NumChars", input, 3);
    set("NumUsred", input, 1);
    set("UsredAsCount", 1, 0);
    session.setImage(kind, image);

    if (indicator) {
        p.display.log(controls, QStringLiteral("Установка диапазонов преобразования"));
    } else {
        p.display.log(controls, QStringLiteral("Установка диапазонов преобразования и режима ЦАП ") +
                                    QString::fromUtf8(dacModeText(dacMode)));
    }
    // The write reports over the whole progress range and sets errorFlag when it fails.
    return writeDeviceParameters(p, {0, 100});
}

} // namespace velt
