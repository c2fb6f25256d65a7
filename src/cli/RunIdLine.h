#pragma once

#include "procedures/RunRecording.h"

#include <cstdio>

namespace velt {

// "run=ID", the last line of a command whose run was recorded, printed
// whichever way the command ends once the run has begun.
class RunIdLine {
public:
    explicit RunIdLine(const RunRecording& recording) : recording_(recording) {}
    ~RunIdLine()
    {
        const QString id = recording_.record().id;
        if (!id.isEmpty()) {
            std::fflush(stderr);
            std::printf("run=%s\n", id.toUtf8().constData());
            std::fflush(stdout);
        }
    }
    RunIdLine(const RunIdLine&) = delete;
    RunIdLine& operator=(const RunIdLine&) = delete;

private:
    const RunRecording& recording_;
};

} // namespace velt
