#include "ui/DevicePicture.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace velt {
namespace {

// The display digits of the device pictures are never cut: the largest
// size that fits, and no larger.
TEST(DevicePicture, DigitsTakeTheLargestSizeThatFits)
{
    QFont bold;
    bold.setBold(true);
    for (const QSizeF box : {QSizeF(19, 22), QSizeF(40, 22), QSizeF(106, 22)}) {
        const int size = fittingPointSize(bold, QStringLiteral("88.8"), box, 14);
        QFont font = bold;
        font.setPointSize(size);
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(QStringLiteral("88.8")), box.width()) << box.width();
        if (size < 14) {
            font.setPointSize(size + 1);
            const QSizeF larger = QFontMetricsF(font).size(Qt::TextSingleLine, QStringLiteral("88.8"));
            EXPECT_TRUE(larger.width() > box.width() || larger.height() > box.height()) << box.width();
        }
    }
}

} // namespace
} // namespace velt
