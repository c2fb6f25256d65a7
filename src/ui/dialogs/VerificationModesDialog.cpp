#include "ui/dialogs/VerificationModesDialog.h"

namespace velt {

VerificationModesDialog::VerificationModesDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfrmParam"));
    setWindowTitle(QStringLiteral("Параметры поверки"));
}

} // namespace velt
