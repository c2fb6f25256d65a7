/*
 * Lays out one channel's parameter controls on a host widget and names every control as a stem
 * plus the suffix, so the same layout can exist several times and each copy is found by name. An
 * input-range group (digits, averaging, units, square root, min/max) sits beside an output group
 * (DAC mode, min/max, break flag and current). Below them come a stretch, then a row with a red
 * message label and the read and write buttons. The host receives a new QVBoxLayout, so it must
 * not already have a layout.
 */
#include "ui/pages/ChannelParamControls.h"

#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velt {

namespace {

// Name concatenation, e.g. ("edNumChars", "2") gives "edNumChars2".
QString n(const char* stem, const QString& suffix)
{
    return QLatin1String(stem) + suffix;
}

// An edit with its up-down arrows, in one row.
QHBoxLayout* editWithUpDown(QWidget* parent, const QString& editName, const QString& upDownName, int max)
{
    // The edit is capped at 50 px, and the arrows are built on it with 0 and the caller's max (3
    // for digits, 255 for averaging). The returned row has no parent until the caller adds it.
    QLineEdit* edit = makeNumericEdit(parent, editName);
    edit->setMaximumWidth(50);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(new UpDown(edit, upDownName, 0, max, 0));
    // The trailing stretch keeps the edit and arrows together at the left.
    row->addStretch(1);
    return row;
}

} // namespace

void buildChannelParamControls(QWidget* host, const QString& suffix)
{
    QGroupBox* input = makeGroup(host, n("gbInRange", suffix), QStringLiteral("Диапазон входного сигнала"));
    auto* in = new QGridLayout(input);
    in->addWidget(makeLabel(input, n("lbNumChars", suffix), QStringLiteral("Знаков после запятой")), 0, 0);
    in->addLayout(editWithUpDown(input, n("edNumChars", suffix), n("udNumChars", suffix), 3), 0, 1);
    in->addWidget(makeLabel(input, n("lbNumUsred", suffix), QStringLiteral("Количество усреднений")), 1, 0);
    // The averaging row is kept in a variable so the seconds label can be inserted into it.
    QHBoxLayout* averaging = editWithUpDown(input, n("edNumUsred", suffix), n("udNumUsred", suffix), 255);
    // Seconds, where the averaging is a time (the window's shape shows it).
    QLabel* seconds = makeLabel(input, n("lbSec", suffix), QStringLiteral("с"));
    // Hidden by default; it is shown elsewhere when the averaging is a time.
    seconds->hide();
    // Index 2 puts the label after the edit (0) and the arrows (1) and before the stretch.
    averaging->insertWidget(2, seconds);
    in->addLayout(averaging, 1, 1);
    in->addWidget(makeLabel(input, n("lbOtobrVelichina", suffix), QStringLiteral("Единицы")), 2, 0);
    in->addWidget(makeCombo(input, n("cbOtobrVelichina", suffix)), 2, 1);
    in->addWidget(makeCheck(input, n("chbSQRT", suffix), QStringLiteral("Извлечение корня")), 3, 0, 1, 2);
    in->addWidget(makeLabel(input, n("lbInputMin", suffix), QStringLiteral("Минимум")), 4, 0);
    in->addWidget(makeNumericEdit(input, n("edInputMin", suffix)), 4, 1);
    in->addWidget(makeLabel(input, n("lbInputMax", suffix), QStringLiteral("Максимум")), 5, 0);
    in->addWidget(makeNumericEdit(input, n("edInputMax", suffix)), 5, 1);

    QGroupBox* output = makeGroup(host, n("gbOutRange", suffix), QStringLiteral("Выходной сигнал"));
    auto* out = new QGridLayout(output);
    out->addWidget(makeLabel(output, n("lbRezhim", suffix), QStringLiteral("Режим ЦАП")), 0, 0);
    out->addWidget(makeCombo(output, n("cbRezhim", suffix)), 0, 1);
    out->addWidget(makeLabel(output, n("lbOutputMin", suffix), QStringLiteral("Минимум")), 1, 0);
    out->addWidget(makeNumericEdit(output, n("edOutputMin", suffix)), 1, 1);
    out->addWidget(makeLabel(output, n("lbOutputMax", suffix), QStringLiteral("Максимум")), 2, 0);
    out->addWidget(makeNumericEdit(output, n("edOutputMax", suffix)), 2, 1);
    out->addWidget(makeCheck(output, n("chbObriv", suffix), QStringLiteral("Ток при обрыве, мА")), 3, 0);
    out->addWidget(makeCombo(output, n("cbObrivCurrent", suffix)), 3, 1);
    // The stretch in the empty row 4 keeps the output rows packed at the top.
    out->setRowStretch(4, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(input);
    groups->addWidget(output);

    auto* buttons = new QHBoxLayout;
    // The name wraps the suffix differently, e.g. suffix "3" gives "lbChanel3ChangeMessage". It
    // starts with no text.
    QLabel* message = makeLabel(host, QLatin1String("lbChanel") + suffix + QLatin1String("ChangeMessage"), QString());
    message->setStyleSheet(QStringLiteral("color: red"));
    // Stretch factor 1 lets the message take the spare width and pushes the buttons to the right.
    buttons->addWidget(message, 1);
    buttons->addWidget(makeButton(host, n("btnParamRead", suffix), QStringLiteral("Прочитать")));
    buttons->addWidget(makeButton(host, n("btnParamWrite", suffix), QStringLiteral("Записать")));

    auto* column = new QVBoxLayout(host);
    column->addLayout(groups);
    column->addStretch(1);
    column->addLayout(buttons);
}

} // namespace velt
