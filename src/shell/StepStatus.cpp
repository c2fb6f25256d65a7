/*
 * Builds the settling-wait status: 17001 ms gives (17001+999)/1000 = 18 s; negatives give 0.
 */
#include "shell/StepStatus.h"

#include <algorithm>

namespace velt {

QString settlingStatusText(qint64 remainingMs)
{
    const qint64 seconds = (std::max<qint64>(remainingMs, 0) + 999) / 1000;
    return QStringLiteral("Ожидание окончания переходных процессов: осталось %1 с").arg(seconds);
}

} // namespace velt
