#pragma once

#include "ui/services/WindowMode.h"

#include <QString>

class QWidget;

namespace velt {

class DeviceSession;

// The shared enabling rules of the window's operation controls (Enability)
// and the restoring of their standard captions (BackControls). Controls are
// found by object name under the window.
class OperationControls {
public:
    OperationControls(QWidget& window, const DeviceSession& session, WindowMode mode);

    void Enability(bool enable, bool enableWrite);
    // Sizes every operation button for the largest caption it shows, the
    // "OK, ..." caption in its larger font included.
    void reserveCaptionSpace();
    void BackControls();

    // Captions restored by BackControls are shown in this point size.
    static constexpr int kCaptionPointSize = 8;
    // "OK, ..." captions are shown in this point size.
    static constexpr int kSuccessPointSize = 13;

private:
    void setEnabled(const char* name, bool enabled);
    void setCaption(const char* name, const QString& text);
    bool connectionWriteAllowed() const;

    QWidget& window_;
    const DeviceSession& session_;
    WindowMode mode_;
};

// Sets a button caption in a point size.
void setButtonCaption(QWidget& window, const QString& objectName, const QString& text, int pointSize);

} // namespace velt
