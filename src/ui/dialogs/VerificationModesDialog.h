#pragma once

#include <QDialog>

namespace velt {

// The verification-modes dialog TfrmParam ("Параметры поверки"); its check
// boxes and buttons come with the verification feature.
class VerificationModesDialog : public QDialog {
    Q_OBJECT
public:
    explicit VerificationModesDialog(QWidget* owner);
};

} // namespace velt
