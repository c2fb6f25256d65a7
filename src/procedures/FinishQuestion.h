#pragma once

#include "shell/Operator.h"

namespace velt {

class DeviceSession;

// The finish question of a run ("Завершить градуировку?" / "Завершить
// поверку?"); true for Yes, and without asking after a stop from outside.
// The caption is "Внимание!" after Cancel, "Ошибка" after a failure.
bool askFinishQuestion(const DeviceSession& session, Operator& op, MessageIcon icon);
// After a Cancel seen at a wait: the finish confirmed, the question asked.
// True when the person chose to finish; No takes the Cancel back.
bool cancelQuestion(DeviceSession& session, Operator& op, MessageIcon icon = MessageIcon::Warning);

} // namespace velt
