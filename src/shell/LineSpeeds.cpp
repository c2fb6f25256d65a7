/*
 * Holds the ten line speeds and their time-outs in one table, and serves it as rows, as display
 * texts for the two speed lists, and as lookups between a speed and its list index.
 */
#include "shell/LineSpeeds.h"

#include <array>

namespace velt {

namespace {

// The row order is the device list order, so an index into this array is a cbSpeed index: index 5
// is 9600, which is kDefaultSpeedIndex.
constexpr std::array<LineSpeed, 10> kSpeeds{{
    {300, 5500, 5500, 1330},
    {600, 2600, 5000, 710},
    {1200, 1400, 3500, 370},
    {2400, 800, 2500, 280},
    {4800, 550, 1500, 220},
    {9600, 500, 800, 200},
    {19200, 500, 800, 200},
    {38400, 500, 0, 120},
    {57600, 500, 0, 100},
    {115200, 500, 0, 50},
}};

constexpr std::size_t kCalibratorSpeedCount = 7;

QStringList speedTexts(std::size_t count)
{
    QStringList list;
    for (std::size_t i = 0; i < count; ++i) {
        list.append(QString::number(kSpeeds.at(i).baud));
    }
    return list;
}

} // namespace

std::span<const LineSpeed> lineSpeeds()
{
    return kSpeeds;
}

const QStringList& deviceSpeedList()
{
    // The list is built once on the first call and kept, so callers may hold the returned
    // reference.
    static const QStringList list = speedTexts(kSpeeds.size());
    return list;
}

const QStringList& calibratorSpeedList()
{
    static const QStringList list = speedTexts(kCalibratorSpeedCount);
    return list;
}

std::optional<LineSpeed> lineSpeedOf(int baud)
{
    for (const LineSpeed& row : kSpeeds) {
        if (row.baud == baud) {
            return row;
        }
    }
    return std::nullopt;
}

int speedIndexOfBaud(int baud)
{
    for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
        if (kSpeeds.at(i).baud == baud) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int baudOfSpeedIndex(int index)
{
    // Indexes outside 0..9, such as the -1 that speedIndexOfBaud returns for an unknown speed,
    // give 0.
    return index >= 0 && index < static_cast<int>(kSpeeds.size()) ? kSpeeds.at(static_cast<std::size_t>(index)).baud
                                                                  : 0;
}

} // namespace velt
