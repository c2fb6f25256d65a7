#pragma once

#include "link/Exchange.h"
#include "link/NetworkLine.h"
#include "link/SerialLine.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "ui/DemoMode.h"
#include "ui/MainMenu.h"
#include "ui/services/OperationControls.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/PageServices.h"
#include "ui/services/RangeCheck.h"
#include "ui/services/UnreadState.h"
#include "ui/services/WindowMode.h"
#include "ui/services/WindowOperator.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QTimer;

namespace velt {

class AboutBox;
class CalibrationActions;
class CalibrationPage;
class ChartsWindow;
class CalibratorActions;
class CoefficientActions;
class ConnectionActions;
class MemoryActions;
class ReadingsActions;
class VerificationActions;
class ParamActions;
class ConnectionPage;
class FileSettingsDialog;
class HistoryWindow;
class MeasurementPage;
class PageControl;
class ParametersPage;
class RelayPage;
class PageController;
class StatusPanels;
class VerificationModesDialog;
class VerificationPage;

// Page types found from page captions (hidden pages do not shift them).
enum class PageType { Connection = 0, Parameters, Measurement, Relays, Calibration, Verification, Acceptance };

// The main window TForm1: owns the device state for the whole run, builds the
// pages, applies the settings and the window mode at start-up, and holds the
// rules every operation shares (busy guard, enabling, captions, range checks).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // operatorOverride replaces the window's own dialogs (tests).
    explicit MainWindow(const StartOptions& options, Operator* operatorOverride = nullptr);
    ~MainWindow() override;

    static constexpr const char* kCaption = "Программа настройки  ВЕЛТ 5160, ОРН 310";
    static constexpr int kCaptionTimerMs = 3000; // Timer1: "OK, ..." captions revert after it

    // State and services
    DeviceSession& session() { return session_; }
    Settings& settings() { return settings_; }
    Operator& op() { return *op_; }
    // The window's own operator (its controls), even when op() is replaced.
    WindowOperator& windowOperator() { return windowOperator_; }
    OperationFraming& framing() { return *framing_; }
    // The one exchange of the window's device work (device and calibrator).
    Exchange& exchange() { return exchange_; }
    const LineMaker& lineMaker() const { return lineMaker_; }
    WindowMode mode() const { return options_.mode; }
    const QString& settingsPath() const { return options_.settingsPath; }
    const DemoLines* demoLines() const { return demo_ ? &*demo_ : nullptr; }
    QString memoryFileFolder() const { return memoryFileFolder_; }
    QString readingsFileName() const { return readingsFileName_; }
    const QStringList& indicatorErrors() const { return indicatorErrors_; }

    // Windows and pages
    PageControl* PageControl1() const { return pageControl_; }
    ConnectionPage* connectionPage() const { return connection_; }
    ConnectionActions& connectionActions() const { return *connectionActions_; }
    CalibratorActions& calibratorActions() const { return *calibratorActions_; }
    MemoryActions& memoryActions() const { return *memoryActions_; }
    ReadingsActions& readingsActions() const { return *readingsActions_; }
    ParamActions& paramActions() const { return *paramActions_; }
    RelayPage* relayPage() const { return relays_; }
    PageController& relayActions() const { return *relayActions_; }
    PageController& indicationActions() const { return *indicationActions_; }
    PageController& otherActions() const { return *otherActions_; }
    CoefficientActions& coefficientActions() const { return *coefficientActions_; }
    VerificationActions& verificationActions() const { return *verificationActions_; }
    ParametersPage* parametersPage() const { return parameters_; }
    MeasurementPage* measurementPage() const { return measurement_; }
    StatusPanels* statusPanels() const { return status_; }
    const MainMenu& menu() const { return menu_; }
    ChartsWindow* chartsWindow() const { return form4_; }
    VerificationModesDialog* verificationModesDialog() const { return frmParam_; }
    AboutBox* aboutBox() const { return frmAbout_; }
    FileSettingsDialog* archiveSettingsDialog() const { return frmFileSettings_; }
    // The "Журнал" window, made when first shown (menu "Файл").
    HistoryWindow* historyWindow() const { return frmHistory_; }
    void showHistory();
    QTimer* captionTimer() const { return timer1_; }
    QTimer* settlingTimer() const { return tmrDelay4sec_; }

    // Shared rules
    bool busyGuardRefuses();
    void Enability(bool enable, bool enableWrite) { controls_->Enability(enable, enableWrite); }
    void BackControls() { controls_->BackControls(); }
    bool ProverkaTEditParam(QLineEdit* control, int pageIndex, bool isFloat, const QString& message, double max,
                            double min)
    {
        return rangeCheck_->ProverkaTEditParam(control, pageIndex, isFloat, message, max, min);
    }
    bool ProverkaTComboParam(QComboBox* control, int pageIndex, bool isFloat, const QString& message, float max,
                             float min)
    {
        return rangeCheck_->ProverkaTComboParam(control, pageIndex, isFloat, message, max, min);
    }
    bool messagesEnabled() const;

    // Navigation
    PageType pageTypeAt(int index) const;
    void hideParameterTables();
    bool mayLeavePage();
    void showChosenPage();
    void showTreeChoice();
    // Set by the channel matrix: a channel button is pressed.
    void setChannelButtonPressed(bool pressed) { channelButtonPressed_ = pressed; }

    // Shapes the window for the session's kind, family and mode: units lists,
    // page tree and tabs, channels, groups, captions, hints, key filters,
    // picture and header layout (the tables of ParamShape).
    void shapeForDeviceKind();
    // The picture of the device variant on the connection page.
    void showDevicePicture();

    // Settings file
    void readSettingsFile();
    void writeSettingsFile();

    // Closing: refused while pages are locked, a search runs or readings go on.
    bool mayClose();

    // Network ports: adds one to the port lists and to NetworkPorts= of the
    // settings file (false after a message when the name is no network port);
    // btnAddNetworkPort asks for the name.
    bool addNetworkPort(const QString& name);
    void askForNetworkPort();
    // The network sessions of the window (one per network port in use).
    NetworkLines& networkLines() { return networkLines_; }

Q_SIGNALS:
    // The main window has closed; the application ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildTimers();
    void buildServices();
    void wireCommands();
    void wireControllers();
    void wireParamActions();
    void wireArchiveSettings();
    void wireCharts();
    void wireSettingsPages();
    void wireVerification();
    void startUp();
    void fillFixedLists();
    void hideUnverifiedErrorColumns();
    void applyInitialState();
    void applyWindowMode();
    void selectDemoPorts();
    void updateMenuForPage(PageType type);
    // A connection began: every page shows nothing of the previous device.
    void forgetDevice();
    // After every operation: only the sessions of the connected device's
    // port and the connected calibrator's stay open.
    void keepNetworkSessions();

    StartOptions options_;
    Settings settings_;
    DeviceSession session_;
    WindowOperator windowOperator_;
    Operator* op_;
    NetworkLines networkLines_;
    LineMaker lineMaker_;
    Exchange exchange_;
    std::optional<DemoLines> demo_;
    QString memoryFileFolder_;
    QString readingsFileName_;
    QStringList indicatorErrors_;
    bool channelButtonPressed_ = false;
    bool settingsWritten_ = false;
    UnreadState unread_;

    MainMenu menu_{};
    PageControl* pageControl_ = nullptr;
    ConnectionPage* connection_ = nullptr;
    ParametersPage* parameters_ = nullptr;
    MeasurementPage* measurement_ = nullptr;
    RelayPage* relays_ = nullptr;
    CalibrationPage* calibration_ = nullptr;
    VerificationPage* verification_ = nullptr;
    VerificationPage* acceptance_ = nullptr;
    StatusPanels* status_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* tmrDelay4sec_ = nullptr;

    std::unique_ptr<OperationControls> controls_;
    std::unique_ptr<RangeCheck> rangeCheck_;
    OperationFraming* framing_ = nullptr;
    std::unique_ptr<PageServices> services_;

    ChartsWindow* form4_ = nullptr;
    VerificationModesDialog* frmParam_ = nullptr;
    AboutBox* frmAbout_ = nullptr;
    FileSettingsDialog* frmFileSettings_ = nullptr;
    HistoryWindow* frmHistory_ = nullptr;

    // Page controllers: they reach the state above, so they go first.
    std::unique_ptr<ConnectionActions> connectionActions_;
    std::unique_ptr<CalibratorActions> calibratorActions_;
    std::unique_ptr<CalibrationActions> calibrationActions_;
    std::unique_ptr<MemoryActions> memoryActions_;
    std::unique_ptr<ReadingsActions> readingsActions_;
    std::unique_ptr<ParamActions> paramActions_;
    std::unique_ptr<PageController> relayActions_;
    std::unique_ptr<PageController> indicationActions_;
    std::unique_ptr<PageController> otherActions_;
    std::unique_ptr<CoefficientActions> coefficientActions_;
    std::unique_ptr<VerificationActions> verificationActions_;
};

} // namespace velt
