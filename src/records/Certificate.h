#pragma once

#include "procedures/RunRecord.h"

#include <QByteArray>
#include <QString>

namespace velt {

// The certificate title of a run: "Протокол поверки", "Протокол
// градуировки", "Протокол приёмо-сдаточных испытаний".
QString certificateTitle(RunKind kind);

// The certificate of a run as an A4 PDF in Russian with its fonts embedded:
// title, device identity, calibrator, class, date and operator, the points
// with their admissible and actual errors and judgement, the path errors as
// the ".rep" report shows them, coefficients before and after, the
// conclusion and the signature lines. Needs a GUI application (fonts).
QByteArray certificatePdf(const RunRecord& run);

// The certificate written whole to path (a temporary file renamed over it).
bool saveCertificate(const RunRecord& run, const QString& path);

} // namespace velt
