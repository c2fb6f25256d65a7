#pragma once

#include "cli/CliCommands.h"
#include "procedures/RunRecording.h"
#include "records/StoreRecorder.h"

#include <cstdio>

namespace velt {

// The last line of a command whose run has begun, whichever way the command
// ends: "run=ID" when the whole run is in a history, otherwise "not
// recorded" (and the command's context says so, for its exit status).
class RunIdLine {
public:
    RunIdLine(CliContext& context, const RunRecording& recording, const StoreRecorder& recorder)
        : context_(context), recording_(recording), recorder_(recorder)
    {
    }
    ~RunIdLine()
    {
        const QString id = recording_.record().id;
        if (id.isEmpty()) {
            return;
        }
        std::fflush(stderr);
        if (recorder_.lastRunId() == id && recorder_.lastRunStored()) {
            std::printf("run=%s\n", id.toUtf8().constData());
        } else {
            std::printf("not recorded\n");
            context_.runNotRecorded = true;
        }
        std::fflush(stdout);
    }
    RunIdLine(const RunIdLine&) = delete;
    RunIdLine& operator=(const RunIdLine&) = delete;

private:
    CliContext& context_;
    const RunRecording& recording_;
    const StoreRecorder& recorder_;
};

} // namespace velt
