// Text pasted into the number controls gets past the key filters; the
// write's checks refuse what is no finite number the field holds, with the
// field's own message, and send nothing.
#include "DemoWindowFixture.h"

#include "sim/SimDevice.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>

namespace velt::test {
namespace {

// Adds to the demo fixture a copy of a simulated device's memory and a helper that pastes text
// into an edit.
class PastedNumbersTest : public DemoWindowFixture {
protected:
    QByteArray deviceMemory(int address) const
    {
        // The first SimDevice with the address gives memory(0). If none has the address, the
        // result is an empty array.
        for (const auto& station : bus()->stations()) {
            if (auto device = std::dynamic_pointer_cast<sim::SimDevice>(station); device && device->address() == address) {
                return device->memory(0);
            }
        }
        return {};
    }

    // Pasting through the clipboard skips the key filter that typed characters meet. selectAll
    // makes the pasted text replace the whole field.
    static void paste(QLineEdit* edit, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        edit->selectAll();
        edit->paste();
    }
};

TEST_F(PastedNumbersTest, WritesRefuseWhatIsNoNumberTheFieldHolds)
{
    struct Case {
        const char* edit; // the line edit the text is pasted into
        const char* text;
        QString message;
    };
    // Each text is one the filter would refuse key by key. The cases are a NaN, minus infinity,
    // and 1e39, which is beyond a float's range.
    const Case cases[] = {
        {"edInputMin1", "nan",
         QStringLiteral("Мимнимальное значение диапазона преобразования входного сигнала \r\nдля 1 канала должно "
                        "лежать в пределах -9999 .. 9999!")},
        {"edOutputMax1", "-inf",
         QStringLiteral("Максимальное значение диапазона преобразования выходного сигнала \r\nдля 1 канала должно "
                        "лежать в пределах -9999 .. 9999!")},
        {"cbObrivCurrent1", "1e39", QStringLiteral("Ток ошибки должен быть числом!")},
    };
    openConnected(QStringLiteral("1"));
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnParamRead1")->click(); }));
    // Done once before the loop, so every case runs with chbObriv1 unchecked.
    find<QCheckBox>("chbObriv1")->setChecked(false);
    for (const Case& c : cases) {
        // Names starting with "cb" are editable combo boxes, whose text lives in the combo's own
        // line edit.
        const bool combo = QByteArray(c.edit).startsWith("cb");
        QLineEdit* edit = combo ? find<QComboBox>(c.edit)->lineEdit() : find<QLineEdit>(c.edit);
        const QString kept = edit->text();
        paste(edit, QString::fromLatin1(c.text));
        // Confirms the paste got past the filters, so the refusal below comes from the write's
        // checks.
        ASSERT_EQ(edit->text(), QString::fromLatin1(c.text)) << c.edit;
        op_.clear();
        // Takes the device's memory before the write; the refused write must leave it byte for
        // byte equal.
        const QByteArray before = deviceMemory(1);
        ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnParamWrite1")->click(); }));
        // showedOnly requires exactly this message, with the title Ошибка and an error icon, and
        // nothing else.
        EXPECT_TRUE(showedOnly(op_, c.message, QStringLiteral("Ошибка"), MessageIcon::Error)) << c.edit;
        EXPECT_EQ(deviceMemory(1), before) << c.edit;
        // Puts the field's text back so the next case fails only on its own text.
        edit->setText(kept);
    }
}

} // namespace
} // namespace velt::test
