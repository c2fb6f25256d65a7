#include "ui/pages/CalibrationPage.h"

#include "ui/widgets/PageControl.h"
#include "ui/widgets/StepList.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velt {

// One calibration procedure page: the stem of its control names and its buttons.
struct CalibrationPage::Procedure {
    const char* page;
    const char* caption;
    const char* stem; // rbChanal<n><stem>, ListBox1<stem>, Memo1<stem>
    const char* start;
    const char* cancel;
    bool temperature; // the ADC page also takes the temperature inside the device
};

namespace {

constexpr const char* kStartText = "Градуировать";
constexpr const char* kCancelText = "Отмена";

} // namespace

CalibrationPage::CalibrationPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsGraduation"));
    PageControl2 = new PageControl(QStringLiteral("PageControl2"), this);
    PageControl2->addPage(QStringLiteral("tsSensorGrad"), QStringLiteral("Градуировка датчика"));
    const Procedure procedures[] = {
        {"tsGradACP", "Градуировка АЦП", "ACP", "btnCalibrACP", "btnCancelKalibrACP", true},
        {"tsGradCAP", "Градуировка ЦАП", "CAP", "btnCalibrCAP", "btnCancelKalibrCAP", false},
        {"tsGradAll", "Общая градуировка", "KalibrAll", "btnCalibrAll", "btnCancelKalibrAll", false},
    };
    for (const Procedure& procedure : procedures) {
        buildProcedurePage(procedure);
    }
    PageControl2->setTabVisible(0, false);
    PageControl2->setCurrentIndex(1);
    (new QVBoxLayout(this))->addWidget(PageControl2);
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
        radio->setChecked(channel == 1);
        channelRow->addWidget(radio);
    }

    auto* controls = new QVBoxLayout;
    controls->addWidget(channels);
    if (procedure.temperature) {
        controls->addWidget(
            makeCheck(page, QStringLiteral("chbNeedGradT"), QStringLiteral("Температурная градуировка")));
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(page, QStringLiteral("lbCalibrTemperACP"), QStringLiteral("Температура, °C")));
        row->addWidget(makeNumericEdit(page, QStringLiteral("edCalibrTemperACP"), QStringLiteral("25")));
        controls->addLayout(row);
    }
    controls->addWidget(makeButton(page, QString::fromUtf8(procedure.start), QString::fromUtf8(kStartText)));
    QPushButton* cancel = makeButton(page, QString::fromUtf8(procedure.cancel), QString::fromUtf8(kCancelText));
    cancel->setEnabled(false);
    controls->addWidget(cancel);
    controls->addStretch(1);

    auto* steps = new StepList(QStringLiteral("ListBox1") + stem, page);
    auto* log = new QPlainTextEdit(page);
    log->setObjectName(QStringLiteral("Memo1") + stem);
    log->setReadOnly(true);
    auto* lists = new QVBoxLayout;
    lists->addWidget(steps, 1);
    lists->addWidget(log, 1);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(controls);
    layout->addLayout(lists, 1);
}

} // namespace velt
