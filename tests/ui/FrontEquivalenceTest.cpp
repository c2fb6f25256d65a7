// The window and the command line are two fronts on one page model: from the
// same device memory, the same values typed into a page's controls and
// written with its write button, or given to page-write as NAME=VALUE words,
// leave the same device memory and say the same refusals. Every page of
// every device of the demonstration line, every target it has there.
#include "DemoWindowFixture.h"
#include "PageControllers.h"

#include "device/ControlInput.h"
#include "device/MemoryFixture.h"
#include "procedures/AllPageDefinitions.h"
#include "sim/SimDevice.h"
#include "sim/SimSetup.h"
#include "ui/pages/ParamActions.h"
#include "ui/pages/RelayPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <array>

namespace velt::test {
namespace {

// The spaces a page write may change.
constexpr std::array<int, 3> kWrittenSpaces{SpaceParameters, SpaceNotes, SpaceScratch};

// The window's read and write buttons of a page and target.
std::pair<QString, QString> buttonsOf(const PageDefinition& page, const ParamTarget& target)
{
    const QString name = QLatin1String(page.name);
    const QString n = target.combined ? QString() : QString::number(target.output);
    if (name == QLatin1String("header")) {
        return {QStringLiteral("btnZagolovokRead"), QStringLiteral("btnZagolovokWrite")};
    }
    if (name == QLatin1String("params")) {
        return {QStringLiteral("btnParamRead") + n, QStringLiteral("btnParamWrite") + n};
    }
    if (name == QLatin1String("relays")) {
        return {QStringLiteral("btnRelayRead"), QStringLiteral("btnRelayWrite")};
    }
    if (name == QLatin1String("indication")) {
        return {QStringLiteral("btnIndicationRead"), QStringLiteral("btnIndicationWrite")};
    }
    if (name == QLatin1String("other")) {
        return {QStringLiteral("btnOtherRead"), QStringLiteral("btnOtherWrite")};
    }
    if (name == QLatin1String("adc")) {
        return {QStringLiteral("btnGradACPRead"), QStringLiteral("btnGradACPWrite")};
    }
    if (name == QLatin1String("dac")) {
        return {QStringLiteral("btnGradCapRead") + n, QStringLiteral("btnGradCapWrite") + n};
    }
    if (name == QLatin1String("tcorr")) {
        return {QStringLiteral("btnTGradRead"), QStringLiteral("btnTGradWrite")};
    }
    return {QStringLiteral("btnManualCalibrationRead"), QStringLiteral("btnManualCalibrationWrite")};
}

// What a person changes a control to, from what it shows: a number moved by
// one (halved when it has a fraction), the next list item, a check box or
// sensor-break button flipped, a relay-table button stepped on, the next day,
// a new line of notes. Radio buttons and "<"/">" pairs release one
// another and are left as read; so is a text that is not a number.
std::optional<QString> changedValue(const ControlEntry& entry, const QString& shown, bool numbers)
{
    const ControlInput& input = entry.input;
    const bool number = input.form == ControlForm::Edit || input.form == ControlForm::EditableList;
    if (number != numbers) {
        return std::nullopt;
    }
    switch (input.form) {
    case ControlForm::Edit:
    case ControlForm::EditableList: {
        bool whole = false;
        const qlonglong n = shown.toLongLong(&whole);
        if (whole) {
            return QString::number(n > 0 ? n - 1 : n + 1);
        }
        bool real = false;
        const double x = QLocale().toDouble(shown, &real);
        return real ? std::optional<QString>(QLocale().toString(x / 2, 'g', 5)) : std::nullopt;
    }
    case ControlForm::Memo:
        return QStringLiteral("Проверка ") + QString::number(shown.size());
    case ControlForm::List:
        return input.choices > 1 ? std::optional<QString>(QString::number((shown.toInt() + 1) % input.choices))
                                 : std::nullopt;
    case ControlForm::Check:
        return shown == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    case ControlForm::Toggle:
        if (input.kind == ControlKind::Exclusive) {
            return std::nullopt;
        }
        return shown == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    case ControlForm::RelayCell: {
        const int states = input.kind == ControlKind::States ? input.choices : 2;
        return QString::number((shown.toInt() + 1) % states);
    }
    case ControlForm::Date:
        return QDate::fromString(shown, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    case ControlForm::Radio:
        return std::nullopt;
    }
    return std::nullopt;
}

// What the widget shows, as the page-read of the command line prints it; a
// relay-table button draws the state its page's model holds.
QString shownValue(const ControlEntry& entry, QWidget* widget, const ControlState& relayTable)
{
    switch (entry.input.form) {
    case ControlForm::RelayCell:
        return relayTable.text(entry.name);
    case ControlForm::Edit:
        return static_cast<QLineEdit*>(widget)->text();
    case ControlForm::EditableList:
        return static_cast<QComboBox*>(widget)->currentText();
    case ControlForm::Memo:
        return static_cast<QPlainTextEdit*>(widget)->toPlainText();
    case ControlForm::List:
        return QString::number(static_cast<QComboBox*>(widget)->currentIndex());
    case ControlForm::Date:
        return static_cast<QDateEdit*>(widget)->date().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return static_cast<QAbstractButton*>(widget)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
}

// The change made as a person makes it: typed, picked or clicked.
void typeInto(const ControlEntry& entry, QWidget* widget, const QString& value)
{
    switch (entry.input.form) {
    case ControlForm::Edit:
        static_cast<QLineEdit*>(widget)->setText(value);
        break;
    case ControlForm::EditableList:
        static_cast<QComboBox*>(widget)->setEditText(value);
        break;
    case ControlForm::Memo:
        static_cast<QPlainTextEdit*>(widget)->setPlainText(value);
        break;
    case ControlForm::List:
        static_cast<QComboBox*>(widget)->setCurrentIndex(value.toInt());
        break;
    case ControlForm::Date:
        static_cast<QDateEdit*>(widget)->setDate(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")));
        break;
    default:
        static_cast<QAbstractButton*>(widget)->click();
        break;
    }
}

QStringList errorTexts(const ScriptedOperator& op)
{
    QStringList texts;
    for (const auto& message : op.messages()) {
        if (message.icon == MessageIcon::Error) {
            texts << message.text;
        }
    }
    return texts;
}

class FrontEquivalenceTest : public DemoWindowFixture {
protected:
    std::shared_ptr<sim::SimDevice> deviceAt(int address) const
    {
        for (const auto& station : bus()->stations()) {
            if (auto device = std::dynamic_pointer_cast<sim::SimDevice>(station);
                device && device->address() == address) {
                return device;
            }
        }
        return nullptr;
    }
};

TEST_F(FrontEquivalenceTest, TheSameValuesWrittenThroughEitherFrontLeaveTheSameMemory)
{
    int changedWrites = 0;
    int pagesTried = 0;
    for (int address = 1; address <= sim::demoLineLayout().lastAddress; ++address) {
        openConnected(QString::number(address), false, {QStringLiteral("/mxa")});
        const auto device = deviceAt(address);
        ASSERT_TRUE(device);
        const DeviceIdentity identity = window_->session().identity();
        std::array<QByteArray, sim::kSpaceCount> start;
        for (int space = 0; space < sim::kSpaceCount; ++space) {
            start[space] = device->memory(space);
        }
        for (const PageDefinition* page : allPageDefinitions()) {
            for (const ParamTarget& target :
                 pageTargetsOn(*page, start[SpaceParameters], identity.kind, identity.familyMajVer)) {
                for (const bool numbers : {true, false}) {
                    const std::string where = "device " + std::to_string(address) + ", page " + page->name + ", " +
                                              (target.combined ? "pair " : "page ") + std::to_string(target.input) +
                                              "-" + std::to_string(target.output) +
                                              (numbers ? ", numbers" : ", choices");
                    SCOPED_TRACE(where);
                    for (const int space : kWrittenSpaces) {
                        ASSERT_TRUE(device->writeMemory(space, 0, start[space]));
                    }
                    // The window: read the page, change what a person can change, write.
                    const auto buttons = buttonsOf(*page, target);
                    const QString readName = buttons.first;
                    const QString writeName = buttons.second;
                    if (target.combined) {
                        ASSERT_TRUE(runOperation([&] {
                            window_->paramActions().setCombinedPair(target.input, target.output);
                            find<QAbstractButton>(readName.toUtf8().constData())->click();
                        }));
                    } else {
                        ASSERT_TRUE(
                            runOperation([&] { find<QAbstractButton>(readName.toUtf8().constData())->click(); }));
                    }
                    ControlState relayTable;
                    window_->relayPage()->tableState().toControls(relayTable);
                    ControlAssignments assignments;
                    for (const ControlEntry& entry : controlEntries(*page, identity.kind, identity.familyMajVer, target)) {
                        auto* widget = controllerOf(*window_, *page).root()->findChild<QWidget*>(entry.name);
                        ASSERT_NE(widget, nullptr);
                        auto* edit = qobject_cast<QLineEdit*>(widget);
                        if (!widget->isEnabled() || (edit != nullptr && edit->isReadOnly())) {
                            continue; // a person cannot change it
                        }
                        if (const auto value = changedValue(entry, shownValue(entry, widget, relayTable), numbers)) {
                            typeInto(entry, widget, *value);
                            assignments.append({entry.name, *value});
                        }
                    }
                    op_.clear();
                    ASSERT_TRUE(enabled(writeName.toUtf8().constData()));
                    ASSERT_TRUE(runOperation([&] { find<QAbstractButton>(writeName.toUtf8().constData())->click(); }));
                    std::array<QByteArray, sim::kSpaceCount> byWindow;
                    for (const int space : kWrittenSpaces) {
                        byWindow[space] = device->memory(space);
                    }
                    const QStringList windowRefusals = errorTexts(op_);

                    // The command line: page-write's read, assignments and write on the same memory.
                    MemoryFixture line(device->model().code);
                    for (const int space : kWrittenSpaces) {
                        ASSERT_TRUE(line.device->writeMemory(space, 0, start[space]));
                    }
                    ControlState state;
                    ASSERT_TRUE(page->read(line.memory, target, state));
                    const auto refused = assignControls(assignments, identity.familyMajVer, state);
                    ASSERT_FALSE(refused) << refused->toStdString();
                    line.op.clear();
                    page->write(line.memory, target, state);

                    EXPECT_EQ(errorTexts(line.op), windowRefusals);
                    for (const int space : kWrittenSpaces) {
                        EXPECT_EQ(line.device->memory(space).toHex().toStdString(),
                                  byWindow[space].toHex().toStdString())
                            << "space " << space;
                    }
                    ++pagesTried;
                    changedWrites += byWindow[SpaceParameters] != start[SpaceParameters] ||
                                     byWindow[SpaceNotes] != start[SpaceNotes];
                }
            }
        }
        window_.reset();
    }
    // Most writes take their changes: the equivalence is not one of refusals alone.
    EXPECT_GT(pagesTried, 30);
    EXPECT_GT(changedWrites * 2, pagesTried) << changedWrites << " of " << pagesTried;
}

} // namespace
} // namespace velt::test
