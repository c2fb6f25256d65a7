#pragma once

#include "procedures/VerificationMath.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace velt {

class Operator;

// The verification-modes dialog TfrmParam ("Параметры поверки"): one check
// box per path in the group "Поверяемые режимы"; "Применить" refuses to
// close with none chosen, "Отмена" closes without change.
class VerificationModesDialog : public QDialog {
    Q_OBJECT
public:
    explicit VerificationModesDialog(QWidget* owner);

    // The boxes and the pending flags set from the mode flags (mnuParamClick).
    void load(const VerificationModes& modes);
    // The pending flags: what the boxes were last clicked to.
    const VerificationModes& pending() const { return pending_; }
    // The operator the refusal is shown through (the window's).
    void setOperator(Operator* op) { op_ = op; }

    QCheckBox* chbACPPoverka;
    QCheckBox* chbSum05Poverka;
    QCheckBox* chbSum020Poverka;
    QCheckBox* chbSum420Poverka;
    QPushButton* btnParamApply;
    QPushButton* btnParamCancel;

Q_SIGNALS:
    // "Применить" with at least one mode: the flags to take over.
    void applied(const VerificationModes& modes);

private:
    void applyModes();

    VerificationModes pending_;
    Operator* op_ = nullptr;
};

} // namespace velt
