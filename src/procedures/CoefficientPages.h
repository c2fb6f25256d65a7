#pragma once

#include "device/MemoryAccess.h"
#include "device/PageModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

class Operator;

// The calibration segments a device keeps: the ADC coefficients of its
// inputs (pnGradACP), the DAC coefficients of its outputs (pnGradCAP, one
// page per output channel), the temperature correction (pnTCorrCoef) and the
// user's manual correction (group "Ручная коррекция" of the "Измерение" tab).
enum class CoefficientPage { Adc, Dac, Temperature, Manual };

// A segment of space 0: [position, position + length), its checksum last.
struct CoefficientSegment {
    int position = 0;
    int length = 0;
};

// Where a page's segment lies on a kind; nothing when the kind has none
// (no DAC on the indicator, no temperature correction on the four-channel
// converter, no manual correction on kinds 0 and 1).
std::optional<CoefficientSegment> coefficientSegment(CoefficientPage page, DeviceKind kind);

// Input channels shown on pnGradACP (2, 4, 1, 1, 1) and output channels
// with a DAC page (2, 4, 1, 0, 2).
int adcChannelCount(DeviceKind kind);
int dacChannelCount(DeviceKind kind);
// Whether a page (and, for the DAC, a channel 1..4) exists on a kind.
bool coefficientPageExists(CoefficientPage page, DeviceKind kind, int channel = 1);

// The object names of the controls a page shows on a kind, in memory order.
// channel selects the DAC page; the other pages ignore it.
QStringList coefficientControls(CoefficientPage page, DeviceKind kind, const QString& family, int channel = 1);

// The segment's cells of the image shown in the page's controls: whole
// numbers for the 16- and 8-bit cells, real cells in general format with 5
// significant digits. Controls of other pages are not touched.
void decodeCoefficients(const QByteArray& image, DeviceKind kind, const QString& family, CoefficientPage page,
                        int channel, ControlState& state);

// One range check of a write: the control, how its text converts, the
// inclusive limits and the message that refuses it.
struct CoefficientCheck {
    QString control;
    bool isFloat = false;
    double min = 0;
    double max = 0;
    QString message;
};
// The checks of a page's write on a kind, in the order they run. Every
// control of the page is checked (on kinds 0 and 1 every shown ADC channel,
// each message naming its channel).
QList<CoefficientCheck> coefficientChecks(CoefficientPage page, DeviceKind kind, int channel = 1);

// The first check of a page's write that the state fails (its control and
// message), or nothing when every value passes. Without checkRanges only a
// text that is not a number fails.
std::optional<CoefficientCheck> firstFailedCheck(const ControlState& state, CoefficientPage page, DeviceKind kind,
                                                 int channel, bool checkRanges = true);

// Checks the controls in order (the first failure shows its message with
// the caption "Ошибка" and returns false) and encodes them into the image.
// Without checkRanges only a text that is not a number is refused. A
// refusal leaves the image unchanged.
bool encodeCoefficients(const ControlState& state, DeviceKind kind, const QString& family, CoefficientPage page,
                        int channel, QByteArray& image, Operator& op, bool checkRanges = true);

// The page's segment of the connected device read into the image (the
// image is unchanged on failure), or sealed and written from the image.
bool readCoefficientSegment(MemoryAccess& memory, CoefficientPage page, ProgressRange progress);
bool writeCoefficientSegment(MemoryAccess& memory, CoefficientPage page, ProgressRange progress,
                             Closing closing = Closing::Close44);

// The read buttons (btnGradACPRead, btnGradCapRead<n>, btnTGradRead,
// btnManualCalibrationRead): the segment, then its cells into the state.
bool readCoefficientPage(MemoryAccess& memory, CoefficientPage page, int channel, ControlState& state,
                         ProgressRange progress = {});

// The write buttons (btnGradACPWrite, btnGradCapWrite<n>, btnTGradWrite,
// btnManualCalibrationWrite). While a procedure runs (procedureRunning) the
// ADC, temperature and manual writes send the segment as the image holds it
// and ignore the state; the DAC write always takes its controls and skips
// only the range checks then. Otherwise the checks, the encoding, the write.
// The manual write closes with the finishing variant given (";11;1;" always
// on kind 4); the others close with ";44;0;".
bool writeCoefficientPage(MemoryAccess& memory, CoefficientPage page, int channel, const ControlState& state,
                          ProgressRange progress = {}, Closing finishing = Closing::Close44);

// ManualCalibrationWrite(from, to, finishing variant).
bool ManualCalibrationWrite(MemoryAccess& memory, ProgressRange progress, Closing finishing,
                            const ControlState& state = {});

// The forms the procedures call on their worker: the image's segment
// written as the procedure left it, and read back into the image with the
// values put into the page's controls through the operator (setText); the
// DAC read-back also puts "OK, прочитано!" on btnGradCapRead<n> in 13-point
// type while a procedure runs.
bool writeAdcCoefficients(MemoryAccess& memory, ProgressRange progress);
bool readAdcCoefficients(MemoryAccess& memory, ProgressRange progress);
bool writeTemperatureCoefficients(MemoryAccess& memory, ProgressRange progress);
bool readTemperatureCoefficients(MemoryAccess& memory, ProgressRange progress);
bool writeDacCoefficients(MemoryAccess& memory, ProgressRange progress);
bool readDacCoefficients(MemoryAccess& memory, int channel, ProgressRange progress);
bool readManualCorrection(MemoryAccess& memory, ProgressRange progress);

// The caption of a page's success message.
QString coefficientReadCaption(CoefficientPage page);
QString coefficientWriteCaption(CoefficientPage page);

} // namespace velt
