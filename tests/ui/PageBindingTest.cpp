// Every control the core names for a page binds to exactly one widget under
// its page controller's root that can show it: on every device of the
// demonstration line (each kind and the variant with shared inputs), for
// every page and every target the page has on that device. A name misspelled
// on either side, a control the window forgot to build, one built twice or
// one built as another widget fails here.
#include "DemoWindowFixture.h"
#include "PageControllers.h"

#include "device/ControlInput.h"
#include "procedures/AllPageDefinitions.h"
#include "sim/SimSetup.h"
#include "ui/binding/PageBinding.h"

#include <set>

namespace velt::test {
namespace {

QList<ParamTarget> targetsOf(const PageDefinition& page, DeviceKind kind, const QString& family)
{
    QList<ParamTarget> targets;
    for (const ParamTarget& target : pageTargetCandidates(page)) {
        if (pageExistsOn(page, kind, family, target)) {
            targets << target;
        }
    }
    return targets;
}

QString targetText(const ParamTarget& target)
{
    return target.combined ? QStringLiteral("pair %1-%2").arg(target.input).arg(target.output)
                           : QStringLiteral("page %1").arg(target.output);
}

class PageBindingTest : public DemoWindowFixture {};

TEST_F(PageBindingTest, EveryControlOfEveryPageBindsToOneWidgetOfItsForm)
{
    const int devices = sim::demoLineLayout().lastAddress;
    ASSERT_GE(devices, 6);
    std::set<int> kindsSeen;
    for (int address = 1; address <= devices; ++address) {
        openConnected(QString::number(address), false, {QStringLiteral("/mxa")});
        const DeviceIdentity identity = window_->session().identity();
        kindsSeen.insert(static_cast<int>(identity.kind));
        int bound = 0;
        for (const PageDefinition* page : allPageDefinitions()) {
            const PageController& controller = controllerOf(*window_, *page);
            ASSERT_EQ(&controller.definition(), page) << page->name;
            for (const ParamTarget& target : targetsOf(*page, identity.kind, identity.familyMajVer)) {
                const QList<ControlEntry> entries = controlEntries(*page, identity.kind, identity.familyMajVer, target);
                const PageBinding binding(controller.root(), entries, false);
                EXPECT_TRUE(binding.faults().isEmpty())
                    << "device " << address << ", page " << page->name << ", "
                    << targetText(target).toStdString() << ": "
                    << binding.faults().join(QStringLiteral("; ")).toStdString();
                EXPECT_EQ(binding.controls().size(), entries.size());
                bound += static_cast<int>(binding.controls().size());
            }
        }
        EXPECT_GT(bound, 20) << "device " << address;
        window_.reset();
    }
    EXPECT_EQ(kindsSeen.size(), 5);
}

// A fault in the window's building is reported by name, not skipped.
TEST_F(PageBindingTest, AMissingOrWronglyBuiltControlIsAFault)
{
    open();
    const QList<ControlEntry> entries{
        {QStringLiteral("edNoSuchControl"), controlInput(QStringLiteral("edNoSuchControl"), QString())},
        // The password edit is a line edit: a entry calling it a check box cannot bind.
        {QStringLiteral("edPass"), ControlInput{ControlKind::Check, 0, {}, ControlForm::Check}},
        {QStringLiteral("chbManualCorrection"), controlInput(QStringLiteral("chbManualCorrection"), QString())},
    };
    const PageBinding binding(window_.get(), entries, false);
    ASSERT_EQ(binding.faults().size(), 2);
    EXPECT_TRUE(binding.faults().at(0).startsWith(QStringLiteral("edNoSuchControl: no widget")));
    EXPECT_TRUE(binding.faults().at(1).startsWith(QStringLiteral("edPass: a QLineEdit")));
    EXPECT_EQ(binding.names(), QStringList{QStringLiteral("chbManualCorrection")});
}

} // namespace
} // namespace velt::test
