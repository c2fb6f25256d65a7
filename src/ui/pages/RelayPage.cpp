#include "ui/pages/RelayPage.h"

#include "ui/widgets/Widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velt {

RelayPage::RelayPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsRelayControl"));
    auto* column = new QVBoxLayout(this);
    QWidget* table = makePanel(this, QStringLiteral("pnTableSettings"));
    table->hide();
    column->addWidget(table);
    column->addStretch(1);
    column->addLayout(makeReadWriteRow(this, QStringLiteral("btnRelayRead"), QStringLiteral("btnRelayWrite")));
}

} // namespace velt
