#pragma once

#include <QString>

namespace velt {

// The status bar panel (pnOK) where a running procedure shows its step, so
// the bar never claims "ОК, прочитано!" in the middle of a run.
inline const QString kStepStatusName = QStringLiteral("pnOK");

// The settling wait's step with the whole seconds still to go (rounded up):
// "Ожидание окончания переходных процессов: осталось 18 с".
QString settlingStatusText(qint64 remainingMs);

} // namespace velt
