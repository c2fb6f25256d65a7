// The relay page and the indication and other settings groups: their
// controllers, their per-kind shape and the whole-memory read they show.
#include "ui/MainWindow.h"

#include "device/MemoryPages.h"
#include "device/RelaySettings.h"
#include "shell/DeviceSession.h"
#include "ui/pages/ConnectionActions.h"
#include "ui/pages/IndicationPanel.h"
#include "ui/pages/MemoryActions.h"
#include "ui/pages/OtherPanel.h"
#include "ui/pages/PageController.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/RelayPage.h"
#include "ui/pages/TreeMarks.h"

#include <QPushButton>

namespace velt {

namespace {

// A settings group of the parameter page: its read and write buttons sit in
// its panel, its unsaved-change mark on its node of the parameter tree.
std::unique_ptr<PageController> settingsGroup(PageServices& services, ParametersPage& parameters, QWidget* panel,
                                              const char* page, const char* readButton, const char* writeButton,
                                              const QString& node, const QStringList& marking)
{
    PageTexts texts;
    texts.readCaption = QStringLiteral("Чтение параметров");
    texts.writeCaption = QStringLiteral("Запись параметров");
    texts.readSuccess = QStringLiteral("ОК, прочитано!"); // pnOK's text, in Cyrillic letters
    texts.readMessage = QStringLiteral("OK, прочитано!");
    PageHooks hooks;
    hooks.marking = marking;
    QTreeWidget* tree = parameters.TreeView1;
    hooks.setMark = [tree, node](bool marked) { setUnsavedMark(tree, node, marked); };
    auto controller =
        std::make_unique<PageController>(services, *findPage(QLatin1String(page)), panel, texts, std::move(hooks));
    controller->addButtons(panel->findChild<QPushButton*>(QLatin1String(readButton)),
                           panel->findChild<QPushButton*>(QLatin1String(writeButton)));
    return controller;
}

// The relay page: the table's buttons of kind 4 draw the states its model holds.
std::unique_ptr<PageController> relayController(PageServices& services, RelayPage& page)
{
    PageTexts texts;
    texts.readCaption = QStringLiteral("Чтение параметров реле");
    texts.writeCaption = QStringLiteral("Запись параметров реле");
    texts.readSuccess = QStringLiteral("ОК, прочитано!"); // pnOK's text: the button and the message both show it
    PageHooks hooks;
    hooks.collectOwn = [&page](ControlState& state) { page.tableToControls(state); };
    hooks.showOwn = [&page](const ControlState& state) { page.showTable(state); };
    auto controller =
        std::make_unique<PageController>(services, *findPage(QStringLiteral("relays")), &page, texts, std::move(hooks));
    controller->addButtons(page.btnRelayRead, page.btnRelayWrite);
    return controller;
}

} // namespace

void MainWindow::wireSettingsPages()
{
    relayActions_ = relayController(*services_, *relays_);
    indicationActions_ = settingsGroup(*services_, *parameters_, parameters_->pnIndication, "indication",
                                       "btnIndicationRead", "btnIndicationWrite", QStringLiteral("Индикация"),
                                       {QStringLiteral("cbIndicationRegime")});
    otherActions_ = settingsGroup(*services_, *parameters_, parameters_->pnOther, "other", "btnOtherRead",
                                  "btnOtherWrite", QStringLiteral("Разное"),
                                  {QStringLiteral("edPass"), QStringLiteral("chbManualCorrection"),
                                   QStringLiteral("chbTemperatureCorrection"), QStringLiteral("updLCDBrightness"),
                                   QStringLiteral("updLEDsBrightness")});

    connect(connectionActions_.get(), &ConnectionActions::kindChanged, this, [this] {
        const DeviceIdentity identity = session_.identity();
        relays_->applyKind(identity.kind, identity.familyMajVer);
        relayActions_->rebind();
        applyIndicationKind(parameters_->pnIndication, identity.kind, identity.familyMajVer);
        applyOtherKind(parameters_->pnOther, identity.kind);
        indicationActions_->rebind();
        otherActions_->rebind();
    });
    connect(memoryActions_.get(), &MemoryActions::memoryRead, this, [this] {
        // The relay page shows the image's relays, as the whole-memory read decoded them.
        const DeviceKind kind = session_.identity().kind;
        if (hasRelayPage(kind) && relays_->kind() == kind) {
            ControlState relays;
            decodeRelays(session_.image(kind), kind, relays);
            relayActions_->showRead(relays);
        }
        indicationActions_->showRead(memoryActions_->pages().fields);
        otherActions_->showRead(memoryActions_->pages().fields);
    });
}

} // namespace velt
