/*
 * Applies the enabling rules and captions from ControlTables to the window's controls, finding
 * each control by its object name. Enability depends on whether the session runs a procedure, and
 * BackControls depends on the session's run state and the window mode. Controls not found under
 * the window are passed over, so the same lists serve every page layout.
 */
#include "ui/services/OperationControls.h"

#include "shell/DeviceSession.h"
#include "ui/services/ControlTables.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace velt {

// Only references are held, so the window and the session must outlive this object.
OperationControls::OperationControls(QWidget& window, const DeviceSession& session, WindowMode mode)
    : window_(window), session_(session), mode_(mode)
{
}

void OperationControls::reserveCaptionSpace()
{
    // Each button is sized for both its normal caption at 8 points and its success caption at 13
    // points, so the later swap does not need a new layout; names with no button are skipped.
    const auto reserve = [this](const char* name, const char* text, const char* success) {
        if (auto* button = findControl<QAbstractButton>(&window_, QLatin1String(name))) {
            velt::reserveCaptionSpace(button, {{QString::fromUtf8(text), kCaptionPointSize},
                                               {QString::fromUtf8(success), kSuccessPointSize}});
        }
    };
    for (const char* name : ControlTables::readButtons()) {
        reserve(name, ControlTables::kReadCaption, ControlTables::kReadSuccess);
    }
    for (const char* name : ControlTables::writeButtons()) {
        reserve(name, ControlTables::kWriteCaption, ControlTables::kWriteSuccess);
    }
    // Own captions come after the standard ones, so a name in both lists ends up sized for its own
    // pair.
    for (const ControlTables::Caption& caption : ControlTables::ownCaptions()) {
        reserve(caption.objectName, caption.text, caption.success);
    }
}

void OperationControls::setEnabled(const char* name, bool enabled)
{
    setControlEnabled(&window_, QLatin1String(name), enabled);
}

// Writing the connection settings is allowed only while the device is connected and the port combo
// shows the port the session chose; a missing combo forbids it.
bool OperationControls::connectionWriteAllowed() const
{
    const auto* ports = findControl<QComboBox>(&window_, QStringLiteral("cbPORTI"));
    return session_.identity().connected && ports != nullptr && ports->currentIndex() == session_.selectedPortIndex;
}

// Example: Enability(true, false) during a procedure enables the read and link buttons and
// recomputes btnConnectionWrite, but leaves the menu items and procedure buttons disabled.
// Enability(false, false) with no procedure running disables everything, including the cancel and
// factory buttons. In both cases the write buttons follow enableWrite.
void OperationControls::Enability(bool enable, bool enableWrite)
{
    const bool procedure = session_.run.procedureRunning();
    for (const char* name : ControlTables::readButtons()) {
        setEnabled(name, enable);
    }
    for (const char* name : ControlTables::linkButtons()) {
        setEnabled(name, enable);
    }
    if (enable) {
        if (!procedure) {
            for (const char* name : ControlTables::operationMenuItems()) {
                setEnabled(name, true);
            }
            for (const char* name : ControlTables::procedureButtonsEnabledAfter()) {
                setEnabled(name, true);
            }
        }
        // This overrides the value the link-button loop just gave btnConnectionWrite.
        setEnabled("btnConnectionWrite", connectionWriteAllowed());
    } else {
        for (const char* name : ControlTables::procedureButtons()) {
            setEnabled(name, false);
        }
        if (!procedure) {
            for (const char* name : ControlTables::disabledUnlessProcedure()) {
                setEnabled(name, false);
            }
        }
        for (const char* name : ControlTables::operationMenuItems()) {
            setEnabled(name, false);
        }
    }
    for (const char* name : ControlTables::writeButtons()) {
        setEnabled(name, enableWrite);
    }
}

// A missing button is ignored, and the font is replaced only when its point size differs from the
// one requested.
void setButtonCaption(QWidget& window, const QString& objectName, const QString& text, int pointSize)
{
    auto* button = findControl<QAbstractButton>(&window, objectName);
    if (button == nullptr) {
        return;
    }
    // Only a real change touches the button: every change lays out the page
    // again, on the window thread, at the start and end of every operation.
    button->setText(text);
    if (button->font().pointSize() != pointSize) {
        QFont font = button->font();
        font.setPointSize(pointSize);
        button->setFont(font);
    }
}

void OperationControls::setCaption(const char* name, const QString& text)
{
    setButtonCaption(window_, QLatin1String(name), text, kCaptionPointSize);
}

// Restores every standard and own caption at 8 points and shows the calibration progress bar. It
// resets and shows ProgressBar1 only when the pages are unlocked and no verification runs, so a
// running verification keeps its progress. It shows the KALM connection group only in factory mode
// and stops Timer1.
void OperationControls::BackControls()
{
    const QString read = QString::fromUtf8(ControlTables::kReadCaption);
    const QString write = QString::fromUtf8(ControlTables::kWriteCaption);
    for (const char* name : ControlTables::readButtons()) {
        setCaption(name, read);
    }
    for (const char* name : ControlTables::writeButtons()) {
        setCaption(name, write);
    }
    for (const ControlTables::Caption& caption : ControlTables::ownCaptions()) {
        setCaption(caption.objectName, QString::fromUtf8(caption.text));
    }
    if (!session_.run.pagesLocked() && !session_.run.verificationRunning()) {
        if (auto* bar = findControl<QProgressBar>(&window_, QStringLiteral("ProgressBar1"))) {
            bar->setValue(0);
            bar->show();
        }
    }
    setControlVisible(&window_, QStringLiteral("ProgressBarKalibr"), true);
    if (auto* ok = findControl<QLabel>(&window_, QStringLiteral("pnOK"))) {
        ok->setText(QStringLiteral("ОК, прочитано!"));
    }
    if (mode_ == WindowMode::FactoryMode) {
        setControlVisible(&window_, QStringLiteral("gbConnectionKALM"), true);
    }
    if (auto* timer = findControl<QTimer>(&window_, QStringLiteral("Timer1"))) {
        timer->stop();
    }
}

} // namespace velt
