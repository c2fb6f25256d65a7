/*
 * Builds the modal verification-modes dialog and keeps its choice in pending_. Each check box
 * writes its own flag of pending_ when clicked, and load() sets the boxes and the flags together.
 * Apply emits applied() with pending_ and closes only when at least one flag is set; otherwise it
 * shows a warning and stays open.
 */
#include "ui/dialogs/VerificationModesDialog.h"

#include "shell/Operator.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velt {

VerificationModesDialog::VerificationModesDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfrmParam"));
    setWindowTitle(QStringLiteral("Параметры поверки"));
    setModal(true);

    QGroupBox* group = makeGroup(this, QStringLiteral("gbModes"), QStringLiteral("Поверяемые режимы"));
    auto* boxes = new QVBoxLayout(group);
    // Each box keeps its pending flag as it is clicked.
    const auto box = [&](const char* name, const char* text, bool VerificationModes::*flag) {
        QCheckBox* check = makeCheck(group, QLatin1String(name), QString::fromUtf8(text));
        // The flag is a pointer to a member of VerificationModes, so one lambda serves all four
        // boxes. It fires on clicked, which setChecked does not emit.
        connect(check, &QCheckBox::clicked, this, [this, flag](bool on) { pending_.*flag = on; });
        boxes->addWidget(check);
        return check;
    };
    chbACPPoverka = box("chbACPPoverka", "Измерение 4-20 мА", &VerificationModes::measurement);
    chbSum05Poverka = box("chbSum05Poverka", "Преобразование 4-20 мА -> 0-5 мА", &VerificationModes::range05);
    chbSum020Poverka = box("chbSum020Poverka", "Преобразование 4-20 мА -> 0-20 мА", &VerificationModes::range020);
    chbSum420Poverka = box("chbSum420Poverka", "Преобразование 4-20 мА -> 4-20 мА", &VerificationModes::range420);

    btnParamApply = makeButton(this, QStringLiteral("btnParamApply"), QStringLiteral("Применить"));
    btnParamCancel = makeButton(this, QStringLiteral("btnParamCancel"), QStringLiteral("Отмена"));
    connect(btnParamApply, &QPushButton::clicked, this, [this] { applyModes(); });
    // Cancel emits nothing, but pending_ keeps whatever clicks were made before it.
    connect(btnParamCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnParamApply);
    buttons->addWidget(btnParamCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void VerificationModesDialog::load(const VerificationModes& modes)
{
    // pending_ is copied first because the setChecked calls below emit no clicked, so without this
    // copy the flags would keep older values.
    pending_ = modes;
    chbACPPoverka->setChecked(modes.measurement);
    chbSum05Poverka->setChecked(modes.range05);
    chbSum020Poverka->setChecked(modes.range020);
    chbSum420Poverka->setChecked(modes.range420);
}

void VerificationModesDialog::applyModes()
{
    if (!pending_.any()) {
        // The dialog's own wording, misspelling included.
        const QString text = QStringLiteral("Выберете в параметрах хотя бы один режим поерки!");
        const QString caption = QStringLiteral("Внимание!");
        // The warning goes through the operator when one was set, otherwise through a plain
        // message box on top of this dialog.
        if (op_) {
            op_->showMessage(text, caption, MessageIcon::Information);
        } else {
            QMessageBox::information(this, caption, text);
        }
        return;
    }
    // applied() is emitted before accept() closes the dialog.
    Q_EMIT applied(pending_);
    accept();
}

} // namespace velt
