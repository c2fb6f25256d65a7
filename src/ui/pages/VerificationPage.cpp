/*
 * Builds one "Поверка" or "ОТК" page. Both pages have the same layout, and their object names
 * differ only by a tail or stem, so the actions code finds either page's controls by name. The
 * left column holds the class and coefficient settings, the four channel radios, the measured
 * value and the start, Cancel and report buttons. The acceptance page adds a factory-settings
 * button there. The right column holds the step list, the instruction text, the error table and
 * the run log. Cancel and report start disabled.
 */
#include "ui/pages/VerificationPage.h"

#include "ui/widgets/StepList.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velt {

namespace {

// The names that differ between the two pages; the rest take the tail.
struct PageNames {
    const char* page;
    const char* tail; // "" or "OTK"
    const char* stem; // "Poverka" or "OTK"
    const char* start;
    const char* cancel;
    const char* report;
    // The channel group's title text, not part of any name.
    const char* channelGroup;
};

// The empty tail leaves names as bare stems, such as "gbRelError", while the stem gives the radios
// names like "rbChanal1Poverka".
constexpr PageNames kVerification{"tsPoverka", "", "Poverka", "btnPoverka", "btnCancelPoverka", "btnOtchet", "Входной"};
// Here the tail and the stem are the same, so names become, for example, "gbRelErrorOTK" and
// "rbChanal1OTK".
constexpr PageNames kAcceptance{"tsOTK", "OTK", "OTK", "btnOTK", "btnCancelOTK", "btnOtchetOTK", "Выходной"};

// Indexed like VerificationPage::kErrorColumns, so each title sits above the fields of that
// column.
const char* const kColumnTitles[4] = {"Измерение", "0-5 мА", "0-20 мА", "4-20 мА"};

QString name(const char* stem, const char* tail)
{
    return QLatin1String(stem) + QLatin1String(tail);
}

QGroupBox* buildErrorTable(QWidget* parent, const PageNames& names)
{
    // Row 0 holds the four column titles, and rows 1 to 4 hold channels 1 to 4 in every column.
    QGroupBox* group = makeGroup(parent, name("gbRelError", names.tail), QStringLiteral("Погрешность, %"));
    auto* grid = new QGridLayout(group);
    // Each channel's number sits right against its own field, the columns apart.
    grid->setHorizontalSpacing(18);
    for (int column = 0; column < 4; ++column) {
        auto* title = new QLabel(QString::fromUtf8(kColumnTitles[column]), group);
        grid->addWidget(title, 0, column, Qt::AlignRight);
        for (int channel = 1; channel <= 4; ++channel) {
            // The name is channel, then column suffix, then page tail. On the "ОТК" page, channel
            // 2 of column 0 becomes "edRelError2" plus kErrorColumns[0] plus "OTK".
            const QString suffix = QString::number(channel) + QLatin1String(VerificationPage::kErrorColumns[column]) +
                                   QLatin1String(names.tail);
            QLabel* label = makeLabel(group, QStringLiteral("lbRelError") + suffix, QString::number(channel));
            QLineEdit* field = makeNumericEdit(group, QStringLiteral("edRelError") + suffix, QStringLiteral("--"));
            field->setReadOnly(true);
            field->setMaximumWidth(70);
            field->setStyleSheet(QStringLiteral("background: black; color: yellow; font-weight: bold"));
            auto* cell = new QHBoxLayout;
            cell->setSpacing(4);
            // The leading stretch pushes the number and field to the cell's right edge, under the
            // right-aligned title.
            cell->addStretch(1);
            cell->addWidget(label);
            cell->addWidget(field);
            grid->addLayout(cell, channel, column);
        }
    }
    return group;
}

} // namespace

VerificationPage::VerificationPage(Kind kind, QWidget* parent) : QWidget(parent)
{
    // Any kind other than Verification builds the acceptance names.
    const PageNames& names = kind == Kind::Verification ? kVerification : kAcceptance;
    setObjectName(QString::fromUtf8(names.page));

    QGroupBox* settings = makeGroup(this, name("gbPoverkaSettings", names.tail), QStringLiteral("Параметры"));
    auto* settingsGrid = new QGridLayout(settings);
    settingsGrid->addWidget(makeLabel(settings, name("lbClassTochnosti", names.tail), QStringLiteral("Класс точности")),
                            0, 0);
    settingsGrid->addWidget(makeCombo(settings, name("chbClassTochnosti", names.tail)), 0, 1);
    // The coefficient is written with the locale's decimal separator.
    settingsGrid->addWidget(makeCheck(settings, name("chbCoef07", names.tail), QStringLiteral("Коэф. ") + QLocale().toString(0.7)), 1, 0, 1,
                            2);

    QGroupBox* channels = makeGroup(this, name("gbChanal", names.stem), QString::fromUtf8(names.channelGroup));
    auto* channelRow = new QHBoxLayout(channels);
    for (int channel = 1; channel <= 4; ++channel) {
        auto* radio = new QRadioButton(QString::number(channel), channels);
        radio->setObjectName(QStringLiteral("rbChanal") + QString::number(channel) + QLatin1String(names.stem));
        // Channel 1 starts checked, matching the measured value group's initial title.
        radio->setChecked(channel == 1);
        channelRow->addWidget(radio);
    }

    QGroupBox* current = makeGroup(this, name("gbCurrent", names.stem), QStringLiteral("Измеренное значение  Канал 1"));
    QLineEdit* currentValue = makeNumericEdit(current, name("edCurrent", names.stem));
    currentValue->setReadOnly(true);
    (new QHBoxLayout(current))->addWidget(currentValue);

    auto* controls = new QVBoxLayout;
    controls->addWidget(settings);
    controls->addWidget(channels);
    controls->addWidget(current);
    controls->addWidget(makeButton(this, QString::fromUtf8(names.start), QStringLiteral("Поверить")));
    QPushButton* cancel = makeButton(this, QString::fromUtf8(names.cancel), QStringLiteral("Отмена"));
    // Stays off until the run state enables it for this page's run.
    cancel->setEnabled(false);
    controls->addWidget(cancel);
    // A report needs a run first.
    QPushButton* report = makeButton(this, QString::fromUtf8(names.report), QStringLiteral("Отчёт"));
    report->setEnabled(false);
    controls->addWidget(report);
    if (kind == Kind::Acceptance) {
        // Only the acceptance page has this button, named without any tail or stem.
        controls->addWidget(makeButton(this, QStringLiteral("btnFactorySettingsOTK"), QStringLiteral("Завод. уст.")));
    }
    controls->addStretch(1);

    QGroupBox* steps = makeGroup(this, name("gbHodPoverki", names.tail), QStringLiteral("Этапы поверки"));
    // The list is named "ListBox" plus the stem, for example "ListBoxPoverka".
    auto* stepList = new StepList(name("ListBox", names.stem), steps);
    (new QVBoxLayout(steps))->addWidget(stepList);
    // What is happening now, and the run log with its time stamps.
    auto* instruction = new QPlainTextEdit(this);
    instruction->setObjectName(name("Memo", names.stem));
    instruction->setReadOnly(true);
    instruction->setMaximumHeight(60);
    instruction->setPlainText(QStringLiteral("Перед поверкой установите связь с прибором, закройте все приложения, "
                                             "использующие порт, к которому он подключён."));
    auto* log = new QPlainTextEdit(this);
    log->setObjectName(name("MemoOtchet", names.stem));
    log->setReadOnly(true);

    auto* right = new QVBoxLayout;
    right->addWidget(steps, 1);
    right->addWidget(instruction);
    right->addWidget(buildErrorTable(this, names));
    right->addWidget(log, 1);

    auto* page = new QHBoxLayout(this);
    page->addLayout(controls);
    page->addLayout(right, 1);
}

} // namespace velt
