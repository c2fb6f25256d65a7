// The relay page and the indication and other settings groups: their
// controllers, their per-kind shape and the whole-memory read they show.
#include "ui/MainWindow.h"

#include "ui/pages/ConnectionActions.h"
#include "ui/pages/IndicationPanel.h"
#include "ui/pages/MemoryActions.h"
#include "ui/pages/OtherPanel.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/RelayActions.h"
#include "ui/pages/RelayPage.h"
#include "ui/pages/SettingsGroupActions.h"

namespace velt {

void MainWindow::wireSettingsPages()
{
    relayActions_ = std::make_unique<RelayActions>(*services_, *relays_);
    indicationActions_ = std::make_unique<SettingsGroupActions>(*services_, *parameters_, indicationGroup(*parameters_));
    otherActions_ = std::make_unique<SettingsGroupActions>(*services_, *parameters_, otherGroup(*parameters_));

    connect(connectionActions_.get(), &ConnectionActions::kindChanged, this, [this] {
        const DeviceIdentity identity = session_.identity();
        relays_->applyKind(identity.kind, identity.familyMajVer);
        applyIndicationKind(parameters_->pnIndication, identity.kind, identity.familyMajVer);
        applyOtherKind(parameters_->pnOther, identity.kind);
    });
    connect(memoryActions_.get(), &MemoryActions::memoryRead, this, [this] {
        relayActions_->showImage();
        indicationActions_->memoryRead();
        otherActions_->memoryRead();
    });
}

} // namespace velt
