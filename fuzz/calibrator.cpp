// What the calibrator answers: its reply's value field (a measurement or an
// error number) for each known and an unknown model, and the connect and
// measurement read over a line that answers every request with it. The first
// byte holds the choices (bit 0: the rest are the reply's fields, framed with
// a right checksum here; bits 1-2: the model connected). A measurement the
// link hands on is a finite number.
#include "FuzzSupport.h"

#include "calibrator/CalibratorLink.h"
#include "link/Frame.h"

#include <cmath>

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choices = data[0];
    QByteArray reception = fuzz::bytesOf(data + 1, size - 1);
    if ((choices & 1) != 0) {
        reception = buildFrame('!' + reception);
    }
    const QString what = QString::fromLatin1(reception.toHex());

    fuzz::ScriptedExchange line(reception);
    line.session.calibratorPort = QStringLiteral("FUZZ");
    const int models[] = {line.settings.deviceTypeKalm7000, line.settings.deviceTypeKalm390, 0, -1};
    line.session.calibratorModel = models[(choices >> 1) & 3];
    CalibratorLink link(*line.exchange);
    for (const bool expectNumber : {false, true}) {
        if (const auto value = link.interpretReplyValue(reception, expectNumber)) {
            fuzz::require(std::isfinite(*value), "the calibrator's value is not a finite number", what);
        }
    }
    if (const auto measured = link.readMeasuredValue()) {
        fuzz::require(std::isfinite(*measured), "the calibrator's measurement is not a finite number", what);
        fuzz::require(line.session.calibratorConnected, "a measurement came from a calibrator not connected", what);
    }
    return 0;
}
