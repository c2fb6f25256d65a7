#pragma once

#include <cstdint>

namespace velt {

// What the device measurements of one device keep between the steps of a
// run (single precision, as the device computes). Points 0 and 1 are the
// calibration's low and high points (raw codes summed, then averaged);
// points 2, 3 and 4 the verification's low, middle and high points (the
// reading farthest from the point's reference).
struct MeasuredPoints {
    float lowPointValue = 0;
    float highPointValue = 0;
    double temperatureCodeSum = 0;
    std::uint16_t temperatureSampleCount = 0;
    float farthestLow = 0;
    float farthestMid = 0;
    float farthestHigh = 0;
    float lowReference = 4;
    float midReference = 12;
    float highReference = 20;

    // The calibrator current of a point, mA: points 0 and 2 the low
    // reference, 3 the middle, 1 and 4 the high.
    double reference(int point) const
    {
        switch (point) {
        case 0:
        case 2:
            return lowReference;
        case 3:
            return midReference;
        default:
            return highReference;
        }
    }
};

// The channels a run works on, 1..4: the input measured and the output
// driven.
struct RunChannels {
    int input = 1;
    int output = 1;
};

} // namespace velt
