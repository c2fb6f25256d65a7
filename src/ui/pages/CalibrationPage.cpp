/*
 * Builds the calibration page's widget tree. PageControl2 holds a hidden sensor tab and three
 * procedure tabs made from one table. Each tab's controls are named from the procedure's stem, so
 * that CalibrationActions can find them by object name. The options field picks the extra
 * controls: a temperature check box with an edit, the edit alone, or the two DAC mode boxes. One
 * progress bar, shared by all tabs, sits below them.
 */
#include "ui/pages/CalibrationPage.h"

#include "procedures/CalibrationPages.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/StepList.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velt {

// One calibration procedure page: the stem of its control names, its
// buttons and its own options.
struct CalibrationPage::Procedure {
    // Object name and caption of the tab.
    const char* page;
    const char* caption;
    const char* stem; // rbChanal<n><stem>, ListBox1<stem>, Memo1<stem>, MemoOtchet<stem>
    // Object names of the start and Cancel buttons.
    const char* start;
    const char* cancel;
    // Picks the extra controls; Modes also leaves out the code field of the measured-value group.
    enum Options { Temperature, Modes, TemperatureOnly } options;
    // Starting title of the measured-value group, matching channel 1, which starts checked;
    // CalibrationActions replaces it when another channel is chosen.
    const char* valueCaption;
    // Called once while building the tab, to fill its step list.
    QStringList (*steps)();
};

namespace {

constexpr const char* kStartText = "Градуировать";
constexpr const char* kCancelText = "Отмена";

QStringList dacStepsBeforeRun()
{
    // Matches both mode boxes starting checked, with 0-5 mA among them.
    return dacStepTexts(true, false);
}

} // namespace

CalibrationPage::CalibrationPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsGraduation"));
    PageControl2 = new PageControl(QStringLiteral("PageControl2"), this);
    PageControl2->addPage(QStringLiteral("tsSensorGrad"), QStringLiteral("Градуировка датчика"));
    const Procedure procedures[] = {
        {"tsGradACP", "Градуировка АЦП", "ACP", "btnCalibrACP", "btnCancelKalibrACP", Procedure::Temperature,
         "Измеренное значение   Канал 1", adcStepTexts},
        {"tsGradCAP", "Градуировка ЦАП", "CAP", "btnCalibrCAP", "btnCancelKalibrCAP", Procedure::Modes,
         "Измеренное значение  Канал 1", dacStepsBeforeRun},
        {"tsGradAll", "Общая градуировка", "KalibrAll", "btnCalibrAll", "btnCancelKalibrAll",
         Procedure::TemperatureOnly, "Измеренное значение   Канал 1", allChannelStepTexts},
    };
    for (const Procedure& procedure : procedures) {
        buildProcedurePage(procedure);
    }
    // The sensor tab keeps index 0 but is hidden, so the ADC tab at index 1 is made current.
    PageControl2->setTabVisible(0, false);
    PageControl2->setCurrentIndex(1);
    ProgressBarKalibr = new QProgressBar(this);
    ProgressBarKalibr->setObjectName(QStringLiteral("ProgressBarKalibr"));
    ProgressBarKalibr->setRange(0, 100);
    ProgressBarKalibr->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl2, 1);
    layout->addWidget(ProgressBarKalibr);
}

void CalibrationPage::buildProcedurePage(const Procedure& procedure)
{
    const QString stem = QString::fromUtf8(procedure.stem);
    QWidget* page = PageControl2->addPage(QString::fromUtf8(procedure.page), QString::fromUtf8(procedure.caption));

    QGroupBox* channels = makeGroup(page, QStringLiteral("gbChanal") + stem, QStringLiteral("Канал"));
    auto* channelRow = new QHBoxLayout(channels);
    for (int channel = 1; channel <= 4; ++channel) {
        auto* radio = new QRadioButton(QString::number(channel), channels);
        radio->setObjectName(QStringLiteral("rbChanal") + QString::number(channel) + stem);
        // Channel 1 starts checked on every tab. The radios share one group box as parent, which
        // makes them mutually exclusive under Qt's auto-exclusive rule.
        radio->setChecked(channel == 1);
        channelRow->addWidget(radio);
    }

    auto* controls = new QVBoxLayout;
    controls->addWidget(channels);
    // Adds a label and a numeric edit starting at "25"; the edit's name is passed in, while the
    // label's name comes from the stem.
    const auto temperatureRow = [&](const QString& edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(page, QStringLiteral("lbCalibrTemper") + stem, QStringLiteral("Температура, °C")));
        row->addWidget(makeNumericEdit(page, edit, QStringLiteral("25")));
        controls->addLayout(row);
    };
    switch (procedure.options) {
    case Procedure::Temperature:
        // chbNeedGradT and the temperature edit names are fixed, not built from the stem, since
        // each belongs to one tab only.
        controls->addWidget(
            makeCheck(page, QStringLiteral("chbNeedGradT"), QStringLiteral("Температурная градуировка")));
        temperatureRow(QStringLiteral("edCalibrTemperACP"));
        break;
    case Procedure::TemperatureOnly:
        temperatureRow(QStringLiteral("edCalibrTemperAll"));
        break;
    case Procedure::Modes: {
        QGroupBox* modes = makeGroup(page, QStringLiteral("gbCAPModes"), QStringLiteral("Режимы"));
        auto* modeRow = new QVBoxLayout(modes);
        for (const auto& [name, text] : {std::pair{"chbCAP05Mode", "0-5 мА"}, std::pair{"chbCAP420Mode", "4-20 мА"}}) {
            QCheckBox* box = makeCheck(modes, QString::fromLatin1(name), QString::fromUtf8(text));
            // Both modes start checked; CalibrationActions then keeps at least one of them
            // checked.
            box->setChecked(true);
            modeRow->addWidget(box);
        }
        controls->addWidget(modes);
        break;
    }
    }

    QGroupBox* value = makeGroup(page, QStringLiteral("gbCurrent") + stem, QString::fromUtf8(procedure.valueCaption));
    auto* valueRow = new QHBoxLayout(value);
    // The DAC tab shows only the current edit, without a code label or edit.
    if (procedure.options != Procedure::Modes) {
        valueRow->addWidget(makeLabel(value, QStringLiteral("lbCode") + stem, QStringLiteral("Код")));
        QLineEdit* code = makeEdit(value, QStringLiteral("edCode") + stem);
        code->setReadOnly(true);
        valueRow->addWidget(code);
    }
    QLineEdit* current = makeEdit(value, QStringLiteral("edCurrent") + stem);
    current->setReadOnly(true);
    valueRow->addWidget(current);
    controls->addWidget(value);

    controls->addWidget(makeButton(page, QString::fromUtf8(procedure.start), QString::fromUtf8(kStartText)));
    QPushButton* cancel = makeButton(page, QString::fromUtf8(procedure.cancel), QString::fromUtf8(kCancelText));
    // Cancel starts disabled and is enabled only while its own run kind is reported.
    cancel->setEnabled(false);
    controls->addWidget(cancel);
    controls->addStretch(1);

    QGroupBox* stepGroup = makeGroup(page, QStringLiteral("gbSteps") + stem, QStringLiteral("Этапы градуировки"));
    auto* steps = new StepList(QStringLiteral("ListBox1") + stem, stepGroup);
    steps->setSteps(procedure.steps());
    (new QVBoxLayout(stepGroup))->addWidget(steps);

    auto* status = new QPlainTextEdit(page);
    status->setObjectName(QStringLiteral("Memo1") + stem);
    status->setReadOnly(true);
    // The status memo is capped at 60 pixels, while the step group and the log share the remaining
    // height through stretch 1.
    status->setMaximumHeight(60);
    auto* log = new QPlainTextEdit(page);
    log->setObjectName(QStringLiteral("MemoOtchet") + stem);
    log->setReadOnly(true);
    auto* lists = new QVBoxLayout;
    lists->addWidget(stepGroup, 1);
    lists->addWidget(status);
    lists->addWidget(log, 1);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(controls);
    layout->addLayout(lists, 1);
}

} // namespace velt
