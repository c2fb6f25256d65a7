#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

namespace velt::sim {

// One request frame as a station on the line decodes it.
struct SimRequest {
    int address = 0;
    int command = -1;       // -1: the frame carries no command field
    QList<QByteArray> args; // the fields after the command
};

// Decodes a request frame (":" ADDR ";" fields... ";" checksum, CR optional).
// Bytes before the last ":" are line noise and skipped. Nothing when the frame
// is malformed or its checksum is wrong: a station never answers such a frame.
std::optional<SimRequest> parseRequest(const QByteArray& frame);

// A reply frame: "!" ADDR ";" then each field followed by ";", the checksum
// of everything after "!" in decimal, CR.
QByteArray buildReply(int address, const QList<QByteArray>& fields);

// Anything that listens on a simulated line: the devices, and later the
// reference calibrator on its own line. The bus addresses a request to a
// station (its address or the broadcast address 0, at its line speed) and
// applies faults and collisions to what the stations answer.
class SimStation {
public:
    virtual ~SimStation() = default;

    virtual int address() const = 0;
    virtual qint32 baud() const = 0;

    // The whole reply frame to a request meant for this station, or nothing
    // when the station stays silent.
    virtual std::optional<QByteArray> answer(const SimRequest& request) = 0;
};

} // namespace velt::sim
