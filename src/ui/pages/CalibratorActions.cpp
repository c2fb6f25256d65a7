/*
 * Connects the calibrator controls of the connection page. The address up-down is bounded to
 * 0..254 and its value is mirrored into the session. The page's click hook starts a framed connect
 * whose address is checked again just before the work runs. The result comes back through
 * calibratorConnectFinished, by way of shared atomic flags that the worker sets and the finish
 * callback reads.
 */
#include "ui/pages/CalibratorActions.h"

#include "calibrator/CalibratorLink.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/RangeCheck.h"
#include "ui/widgets/UpDown.h"

#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <memory>

namespace velt {

namespace {
// Calibrator addresses: the range of updAddresKALM.
constexpr int kMinCalibratorAddress = 0;
constexpr int kMaxCalibratorAddress = 254;
} // namespace

CalibratorActions::CalibratorActions(PageServices& services, ConnectionPage& page) : services_(services), page_(page)
{
    page_.updAddresKALM->setRange(kMinCalibratorAddress, kMaxCalibratorAddress);
    // CalibratorAddress follows the up-down (typed or stepped).
    connect(page_.updAddresKALM, &QSpinBox::valueChanged, this,
            [this](int value) { services_.session.calibratorAddress = value; });
    // Installed as the page's click hook and cleared in the destructor, so the page is left with
    // no hook into a destroyed object.
    page_.btnConnectKALMClick = [this] { btnConnectKALMClick(); };
}

CalibratorActions::~CalibratorActions()
{
    page_.btnConnectKALMClick = nullptr;
}

bool CalibratorActions::checkCalibratorAddress()
{
    // The limits are read back from the up-down, passed maximum first, so they follow its
    // setRange.
    return !services_.rangeCheck.ProverkaTEditParam(
        page_.edAdresKALM, 0, false, QStringLiteral("Сетевой адрес КАЛМ должен лежать в пределах 0-254!"),
        page_.updAddresKALM->maximum(), page_.updAddresKALM->minimum());
}

void CalibratorActions::btnConnectKALMClick()
{
    // Shared atomics let the work lambda and the finish lambda exchange results after this
    // function has returned.
    auto connected = std::make_shared<std::atomic<bool>>(false);
    auto timerWanted = std::make_shared<std::atomic<bool>>(false);
    OperationRequest operation;
    operation.button = page_.btnConnectKALM;
    operation.precheck = [this] { return checkCalibratorAddress(); };
    // The edit stays live during the post-write pause: check what it holds now.
    operation.check = [this] {
        if (!checkCalibratorAddress()) {
            return false;
        }
        // The stored address comes from the edit's text, not from the up-down's value.
        services_.session.calibratorAddress = static_cast<int>(parseInteger64(page_.edAdresKALM->text()).value_or(0));
        return true;
    };
    operation.work = [this, connected, timerWanted](Operator&) {
        CalibratorHooks hooks;
        hooks.startCaptionTimer = [timerWanted] { *timerWanted = true; };
        CalibratorLink link(services_.exchange, hooks);
        link.setEnableMessages(services_.settings.enableMessages);
        *connected = link.connectCalibrator();
        // The link reports its own success and failures.
        OperationOutcome framed;
        // Tells the framing whether the link asked for the caption timer during the connect.
        framed.startCaptionTimer = *timerWanted;
        return framed;
    };
    operation.finished = [this, connected](const OperationOutcome&) { Q_EMIT calibratorConnectFinished(*connected); };
    services_.framing.runOperation(std::move(operation));
}

} // namespace velt
