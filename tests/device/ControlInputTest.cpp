/*
 * Checks assignControls, which applies a set of textual control assignments to a ControlState for
 * a given family. Each value is checked against what its control can hold: list indices (some
 * ranges depend on the family), 0/1 boxes, three-state buttons and dates. A refusal names the
 * control and what it accepts and leaves the whole state unchanged, even when other assignments in
 * the set were valid. Accepted radio-style groups release their other members, and free text
 * passes through unchecked.
 */
#include "device/ControlInput.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

// A page's state as a read leaves it: a channel page of the four-channel
// converter with shared inputs in "4 - 4", and the fixed relay controls.
ControlState readState()
{
    // Every listed control starts at "0"; the radio group and the button pairs are set up below.
    ControlState state;
    for (const char* name : {"cbRezhim1", "cbOtobrVelichina1", "chbSQRT1", "edInputMin1", "cbObrivCurrent1"}) {
        state.set(QLatin1String(name), QStringLiteral("0"));
    }
    // rb14, rb24 and rb44 form one group with rb44 set; clearing the last set member is refused.
    state.set(QStringLiteral("rb14"), QStringLiteral("0"));
    state.set(QStringLiteral("rb24"), QStringLiteral("0"));
    state.set(QStringLiteral("rb44"), QStringLiteral("1"));
    // Two independent pairs, each with one button set; unlike the rb group, a pair may end with
    // neither set.
    state.set(QStringLiteral("btnLevelMoreU11"), QStringLiteral("1"));
    state.set(QStringLiteral("btnUMoreLevel11"), QStringLiteral("0"));
    state.set(QStringLiteral("btnLevelMoreU12"), QStringLiteral("0"));
    state.set(QStringLiteral("btnUMoreLevel12"), QStringLiteral("1"));
    state.set(QStringLiteral("btn_2_6"), QStringLiteral("0"));
    state.set(QStringLiteral("btn_7_3"), QStringLiteral("0"));
    state.set(QStringLiteral("btn_3_2"), QStringLiteral("0"));
    state.set(QStringLiteral("DateTimePicker1"), QStringLiteral("2024-01-31"));
    return state;
}

// Values a window control could not hold are refused, naming the control
// and what it accepts, and leave the state as it was.
TEST(ControlInput, ValuesNoControlCouldHoldAreRefused)
{
    struct Case {
        ControlAssignments set;
        const char* family;
        const char* refusal;
    };
    // Family "6" allows cbOtobrVelichina1 up to 7, while family "2" refuses 6. Setting two members
    // of one group to 1 in a single set is refused as a whole.
    const Case cases[] = {
        {{{"cbRezhim1", "4"}}, "41", "cbRezhim1 accepts a list index 0-3"},
        {{{"cbRezhim1", "abc"}}, "41", "cbRezhim1 accepts a list index 0-3"},
        {{{"cbRezhim1", "300"}}, "41", "cbRezhim1 accepts a list index 0-3"},
        {{{"cbRezhim1", "-1"}}, "41", "cbRezhim1 accepts a list index 0-3"},
        {{{"cbOtobrVelichina1", "8"}}, "6", "cbOtobrVelichina1 accepts a list index 0-7"},
        {{{"cbOtobrVelichina1", "6"}}, "2", "cbOtobrVelichina1 accepts a list index 0-5"},
        {{{"chbSQRT1", "2"}}, "41", "chbSQRT1 accepts 0 or 1"},
        {{{"chbSQRT1", "yes"}}, "41", "chbSQRT1 accepts 0 or 1"},
        {{{"rb14", "on"}}, "41", "rb14 accepts 0 or 1"},
        {{{"btn_2_6", "3"}}, "8", "btn_2_6 accepts a state 0-2"},
        {{{"btn_7_3", "3"}}, "8", "btn_7_3 accepts a state 0-2"},
        {{{"btn_3_2", "2"}}, "8", "btn_3_2 accepts 0 or 1"},
        {{{"DateTimePicker1", "2024-02-30"}}, "6", "DateTimePicker1 accepts a date YYYY-MM-DD"},
        {{{"rb14", "1"}, {"rb24", "1"}}, "41", "rb14 and rb24 cannot both be 1: one of a group is set"},
        {{{"btnLevelMoreU12", "1"}, {"btnUMoreLevel12", "1"}},
         "6",
         "btnLevelMoreU12 and btnUMoreLevel12 cannot both be 1: one of a group is set"},
        {{{"rb44", "0"}}, "41", "rb44 accepts 1: one of rb14, rb24, rb44 must be 1"},
    };
    for (const Case& c : cases) {
        ControlState state = readState();
        const auto refused = assignControls(c.set, QLatin1String(c.family), state);
        ASSERT_TRUE(refused.has_value()) << c.refusal;
        EXPECT_EQ(*refused, QString::fromUtf8(c.refusal));
        // Comparing every name against a fresh readState() proves that a refused set changed
        // nothing.
        const ControlState fresh = readState();
        for (const QString& name : fresh.names()) {
            EXPECT_EQ(state.text(name), fresh.text(name)) << c.refusal << ": " << name.toStdString();
        }
    }
}

// What a control can hold is taken, a button set alone releases the others
// of its group as the window's group does; text goes on to the page's checks.
TEST(ControlInput, ValuesAControlHoldsAreTakenAndGroupsFollow)
{
    struct Case {
        ControlAssignments set;
        ControlAssignments expected;
    };
    // "nan" and "1e39" are taken as given, because text fields are left to the page's checks.
    // Setting btnUMoreLevel11 clears only its partner in pair 11; btnUMoreLevel12 keeps its 1.
    const Case cases[] = {
        {{{"cbRezhim1", "3"}, {"chbSQRT1", "1"}, {"edInputMin1", "nan"}, {"cbObrivCurrent1", "1e39"}},
         {{"cbRezhim1", "3"}, {"chbSQRT1", "1"}, {"edInputMin1", "nan"}, {"cbObrivCurrent1", "1e39"}}},
        {{{"rb14", "1"}}, {{"rb14", "1"}, {"rb24", "0"}, {"rb44", "0"}}},
        {{{"rb24", "1"}, {"rb44", "0"}}, {{"rb14", "0"}, {"rb24", "1"}, {"rb44", "0"}}},
        {{{"btnUMoreLevel11", "1"}}, {{"btnLevelMoreU11", "0"}, {"btnUMoreLevel11", "1"}, {"btnUMoreLevel12", "1"}}},
        {{{"btnUMoreLevel12", "0"}}, {{"btnLevelMoreU12", "0"}, {"btnUMoreLevel12", "0"}}},
        {{{"btn_2_6", "2"}, {"btn_3_2", "1"}, {"DateTimePicker1", "2025-12-31"}},
         {{"btn_2_6", "2"}, {"btn_3_2", "1"}, {"DateTimePicker1", "2025-12-31"}}},
    };
    for (const Case& c : cases) {
        ControlState state = readState();
        // Every accepted case runs under family "41".
        const auto refused = assignControls(c.set, QStringLiteral("41"), state);
        EXPECT_FALSE(refused.has_value()) << refused.value_or(QString()).toStdString();
        for (const auto& [name, value] : c.expected) {
            EXPECT_EQ(state.text(name), value) << name.toStdString();
        }
    }
}

} // namespace
} // namespace velt
