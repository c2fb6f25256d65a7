#pragma once

#include <QString>

namespace velt {

class Procedure;

// What the all-channel page hands over: the output channel of
// rbChanal1KalibrAll..4 and the temperature typed in edCalibrTemperAll.
struct AllChannelCalibrationRequest {
    int channel = 1;
    QString temperatureText;
};

// btnCalibrAllClick after the busy guard: the ADC steps of the input, then
// both DAC modes of the output in one sixteen-step run, one result message.
// True when every part passed.
bool runAllChannelCalibration(Procedure& procedure, const AllChannelCalibrationRequest& request);

// FinishCalibrAll.
void finishAllChannelCalibration(Procedure& procedure);

} // namespace velt
