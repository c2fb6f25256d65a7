#include "ui/MainWindow.h"

#include "link/PortList.h"
#include "shell/DeviceDescription.h"
#include "shell/SettingsFile.h"
#include "sim/SimLine.h"
#include "sim/SimSetup.h"
#include "ui/FixedLists.h"
#include "ui/PortListing.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/ChartsWindow.h"
#include "ui/dialogs/FileSettingsDialog.h"
#include "ui/dialogs/VerificationModesDialog.h"
#include "ui/pages/CalibrationPage.h"
#include "ui/pages/CalibrationActions.h"
#include "ui/pages/CalibratorActions.h"
#include "ui/pages/CoefficientActions.h"
#include "ui/pages/ConnectionActions.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/MemoryActions.h"
#include "ui/pages/ParamActions.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/ReadingsActions.h"
#include "ui/pages/RelayPage.h"
#include "ui/pages/PageController.h"
#include "ui/pages/VerificationActions.h"
#include "ui/pages/VerificationPage.h"
#include "procedures/CalibrationPages.h"
#include "link/NetworkPortSettings.h"
#include "procedures/ProcedureRunHooks.h"
#include "ui/widgets/KeyFilter.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/StatusPanels.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace velt {

namespace {

constexpr int kUnreadCaptureDelayMs = 1000;

// Takes the unread state of the device value controls, once.
void captureUnreadState(UnreadState& unread, QWidget* window)
{
    if (unread.size() > 0) {
        return;
    }
    unread.capture(window, deviceValueControls(),
                   {QStringLiteral("edCurrent"), QStringLiteral("edAdc"), QStringLiteral("edCode"),
                    QStringLiteral("edRelError"), QStringLiteral("edTpart"), QStringLiteral("edErr"),
                    QStringLiteral("MemoOtchet"), QStringLiteral("Memo1")});
}

} // namespace

MainWindow::MainWindow(const StartOptions& options, Operator* operatorOverride)
    : options_(options), windowOperator_(*this), op_(operatorOverride != nullptr ? operatorOverride : &windowOperator_),
      lineMaker_(networkLines_.maker(makeSystemSerialLine)),
      exchange_(session_, settings_, *op_, [this](const QString& port) { return lineMaker_(port); })
{
    session_.windowThread = thread();
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(980, 700);

    buildWindow();
    buildServices();
    wireCommands();
    wireControllers();

    startUp();

    // The other windows, in the order the application creates them.
    form4_ = new ChartsWindow(this, settings_.graphColor, *op_);
    frmParam_ = new VerificationModesDialog(this);
    frmAbout_ = new AboutBox(this);
    frmFileSettings_ = new FileSettingsDialog(this);
    // Every file dialog opens where the last file was chosen.
    form4_->setLastFolder(&settings_.lastFolder);
    frmFileSettings_->lastFolder = &settings_.lastFolder;
    wireArchiveSettings();
    wireCharts();
    wireVerification();

    // Before any connection the window takes the shape of the kind the type box shows.
    connectionActions_->chbSetPriborTypeChange(connection_->chbSetPriborType->currentIndex());
    // What the pages show before any device was read, for forgetDevice. The
    // first frame does not need it, and finding the controls costs about as
    // much as building the window: it is taken once the window has had its
    // moment on the screen, or at the first connection if that comes sooner
    // (nothing shows device values before a connection).
    QTimer::singleShot(kUnreadCaptureDelayMs, this, [this] { captureUnreadState(unread_, this); });
    connect(connectionActions_.get(), &ConnectionActions::deviceForgotten, this, &MainWindow::forgetDevice);
    // The system's own serial ports join the lists once the window is shown.
    new PortListing(*this);
}

void MainWindow::forgetDevice()
{
    captureUnreadState(unread_, this);
    unread_.restore();
    memoryActions_->forgetPages();
    verificationActions_->forgetResults();
    paramActions_->forgetParametersRead();
    parameters_->clearUnsavedMarks();
    // The lines belong to the device they were read from.
    form4_->clearCharts();
    windowOperator_.setText(QStringLiteral("StatusBar:1"), QString());
    windowOperator_.setText(QStringLiteral("StatusBar:2"), QString());
}

void MainWindow::wireVerification()
{
    VerificationActions::Context context{settings_,
                                         frmParam_,
                                         menu_.mnuParam,
                                         status_->ProgressBarKalibr,
                                         [this] { return calibrationVoltagesInvalid(settings_, *op_); },
                                         {},
                                         {}};
    verificationActions_ =
        std::make_unique<VerificationActions>(*services_, *verification_, *acceptance_, std::move(context));
    connect(paramActions_.get(), &ParamActions::channelConfigChanged, verificationActions_.get(),
            &VerificationActions::InOutChanelChange);
}

void MainWindow::wireArchiveSettings()
{
    const auto current = [this] {
        return ArchiveSettings{readingsFileName_, settings_.addDateToFileName, measurement_->chbArchSost->isChecked()};
    };
    frmFileSettings_->LoadSettings(current());
    connect(measurement_->btnShowFileSettings, &QPushButton::clicked, this, [this, current] {
        measurement_->btnShowFileSettings->setChecked(true);
        frmFileSettings_->LoadSettings(current());
        frmFileSettings_->show();
        frmFileSettings_->raise();
    });
    connect(frmFileSettings_, &QDialog::finished, this,
            [this] { measurement_->btnShowFileSettings->setChecked(false); });
    connect(frmFileSettings_, &FileSettingsDialog::applied, this, [this](const ArchiveSettings& settings) {
        readingsFileName_ = settings.path;
        settings_.addDateToFileName = settings.addDate;
        measurement_->chbArchSost->setChecked(settings.enabled);
    });
}

MainWindow::~MainWindow()
{
    // Work still running may wait for the window: let it finish without
    // dialogs, then write the settings while the controls still exist.
    windowOperator_.detach();
    framing_->shutdown();
    writeSettingsFile();
}

void MainWindow::buildWindow()
{
    menu_ = buildMainMenu(*this);

    pageControl_ = new PageControl(QStringLiteral("PageControl1"), this);
    connection_ = new ConnectionPage(pageControl_);
    parameters_ = new ParametersPage(pageControl_);
    measurement_ = new MeasurementPage(pageControl_);
    relays_ = new RelayPage(pageControl_);
    calibration_ = new CalibrationPage(pageControl_);
    verification_ = new VerificationPage(VerificationPage::Kind::Verification, pageControl_);
    acceptance_ = new VerificationPage(VerificationPage::Kind::Acceptance, pageControl_);
    pageControl_->addTab(connection_, QStringLiteral("Связь"));
    pageControl_->addTab(parameters_, QStringLiteral("Параметры"));
    pageControl_->addTab(measurement_, QStringLiteral("Измерение"));
    pageControl_->addTab(relays_, QStringLiteral("Управление реле"));
    pageControl_->addTab(calibration_, QStringLiteral("Градуировка"));
    pageControl_->addTab(verification_, QStringLiteral("Поверка"));
    pageControl_->addTab(acceptance_, QStringLiteral("ОТК"));
    setCentralWidget(pageControl_);

    status_ = new StatusPanels(this);
    setStatusBar(status_);
    buildTimers();

    for (const char* name : {"edAdres", "edAdresKALM", "edSerialNo1", "edSerialNo2"}) {
        installAddressKeyFilter(findControl<QLineEdit>(this, QLatin1String(name)));
    }
}

void MainWindow::buildServices()
{
    controls_ = std::make_unique<OperationControls>(*this, session_, options_.mode);
    controls_->reserveCaptionSpace();
    connection_->holdColumnWidth();
    rangeCheck_ = std::make_unique<RangeCheck>(*op_, session_, parameters_->pcParam);
    FramingContext framing;
    framing.busyGuard = [this] { return busyGuardRefuses(); };
    framing.backControls = [this] { BackControls(); };
    framing.enability = [this](bool enable, bool enableWrite) { Enability(enable, enableWrite); };
    framing.messagesEnabled = [this] { return messagesEnabled(); };
    framing.captionTimer = timer1_;
    framing.settleTimer = tmrDelay4sec_;
    framing.op = op_;
    framing.session = &session_;
    framing.readBackMemory = [this] { memoryActions_->readWholeMemory(); };
    framing_ = new OperationFraming(std::move(framing), this);
    // A procedure's step stays in the status bar only while it runs.
    connect(framing_, &OperationFraming::operationFinished, status_, &StatusPanels::endStep);
    connect(framing_, &OperationFraming::operationFinished, this, &MainWindow::keepNetworkSessions);
    services_ = std::make_unique<PageServices>(
        PageServices{session_, settings_, exchange_, *framing_, *op_, windowOperator_, *rangeCheck_, options_.mode,
                     [this](bool enable, bool enableWrite) { Enability(enable, enableWrite); },
                     [this] { return pageControl_->currentIndex(); }, readHistorySettings(options_.settingsPath)});
}

void MainWindow::wireControllers()
{
    connectionActions_ = std::make_unique<ConnectionActions>(*services_, *connection_);
    connect(connectionActions_.get(), &ConnectionActions::kindChanged, this, [this] { shapeForDeviceKind(); });
    memoryActions_ = std::make_unique<MemoryActions>(*services_, *parameters_, *connection_);
    memoryActions_->setLastFolder(&settings_.lastFolder);
    paramActions_ = std::make_unique<ParamActions>(*services_, *parameters_);
    wireParamActions();
    connect(connectionActions_.get(), &ConnectionActions::memoryPagesRead, memoryActions_.get(),
            &MemoryActions::showPages);
    connect(menu_.EEPROMToFile, &QAction::triggered, memoryActions_.get(), &MemoryActions::saveMemoryToChosenFile);
    connect(menu_.FileToEEPROM, &QAction::triggered, memoryActions_.get(), &MemoryActions::loadMemoryFromChosenFile);
    connect(connectionActions_.get(), &ConnectionActions::channelConfigurationForgotten, this, [this] {
        status_->setChannelConfig(session_.identity().familyMajVer, StatusPanels::ChannelConfig::Unknown);
    });
    calibratorActions_ = std::make_unique<CalibratorActions>(*services_, *connection_);
    calibrationActions_ = std::make_unique<CalibrationActions>(*services_, *calibration_);
    connect(calibrationActions_.get(), &CalibrationActions::memoryPagesRead, memoryActions_.get(),
            &MemoryActions::showPages);
    connect(connectionActions_.get(), &ConnectionActions::connectFinished, calibrationActions_.get(),
            [this] { calibrationActions_->limitChannelButtons(); });
    readingsActions_ = std::make_unique<ReadingsActions>(
        *services_, *measurement_, *status_,
        ReadingsActions::Context{tmrDelay4sec_, menu_.mnuErrorDiagEnable,
                                 [this](const QString& port) { return lineMaker_(port); },
                                 [this] { return readingsFileName_; }});
    connect(connectionActions_.get(), &ConnectionActions::connectFinished, readingsActions_.get(),
            [this] { readingsActions_->forgetPreRead(); });
    coefficientActions_ = std::make_unique<CoefficientActions>(
        *services_, *parameters_, *measurement_, *readingsActions_,
        CoefficientActions::Context{this, tmrDelay4sec_, timer1_, status_->pnOK, parameters_->TreeView1});
    connect(memoryActions_.get(), &MemoryActions::memoryRead, coefficientActions_.get(),
            &CoefficientActions::clearMarks);
    wireSettingsPages();
}

// The parameter pages follow the connection, the whole-memory reads and the
// page changes; the matrix and the configuration reach the window's panels.
void MainWindow::wireParamActions()
{
    ParamActions* params = paramActions_.get();
    connect(params, &ParamActions::channelButtonPressedChanged, this,
            [this](bool pressed) { setChannelButtonPressed(pressed); });
    connect(params, &ParamActions::channelConfigChanged, this, [this](int config) {
        const StatusPanels::ChannelConfig shown[] = {StatusPanels::ChannelConfig::OneFour,
                                                     StatusPanels::ChannelConfig::TwoFour,
                                                     StatusPanels::ChannelConfig::FourFour};
        status_->setChannelConfig(session_.identity().familyMajVer, shown[qBound(0, config, 2)]);
    });
    // A connection reshapes the window before its automatic memory read.
    connect(connectionActions_.get(), &ConnectionActions::kindChanged, params, &ParamActions::forgetParametersRead);
    connect(memoryActions_.get(), &MemoryActions::memoryRead, params, &ParamActions::takeWholeMemoryRead);
    connect(pageControl_, &QTabWidget::currentChanged, params, &ParamActions::repaintMatrix);
}

void MainWindow::buildTimers()
{
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(kCaptionTimerMs);
    connect(timer1_, &QTimer::timeout, this, [this] { BackControls(); });

    // The post-write pause: one-shot, its tick only turns it off.
    tmrDelay4sec_ = new QTimer(this);
    tmrDelay4sec_->setObjectName(QStringLiteral("tmrDelay4sec"));
    tmrDelay4sec_->setSingleShot(true);
}

void MainWindow::wireCommands()
{
    connect(menu_.N4, &QAction::triggered, this, &QWidget::close);
    connect(menu_.N2, &QAction::triggered, this, [this] { frmAbout_->exec(); });
    if (auto* guide = findChild<QAction*>(QStringLiteral("mnuGuide"))) {
        connect(guide, &QAction::triggered, this, [this] { frmAbout_->openGuide(); });
    }
    connect(menu_.mnuHistory, &QAction::triggered, this, [this] { showHistory(); });
    connect(menu_.mnuMessages, &QAction::toggled, this, [this](bool on) { settings_.enableMessages = on; });
    connect(menu_.mnuEEPROMRead, &QAction::triggered, this, [this] {
        if (auto* button = findControl<QAbstractButton>(this, QStringLiteral("btnEEPROMRead"))) {
            button->click();
        }
    });
    connect(connection_->btnAddNetworkPort, &QPushButton::clicked, this, &MainWindow::askForNetworkPort);
    pageControl_->changing = [this] { return mayLeavePage(); };
    connect(pageControl_, &QTabWidget::currentChanged, this, [this] { showChosenPage(); });
    parameters_->TreeView1Change = [this] {
        showTreeChoice();
        if (paramActions_) {
            paramActions_->repaintMatrix();
        }
    };

    // The exchange reads the shown speed and the calibrator link from the session.
    connect(connection_->cbSpeed, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_.shownSpeedIndex = index; });
    connect(connection_->cbPORTIKALM, &QComboBox::currentTextChanged, this,
            [this](const QString& port) { session_.calibratorPort = port; });
    connect(connection_->cbSpeedKALM, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_.calibratorSpeedIndex = index; });
    // The addresses follow what the up-downs hold, also when the window's
    // mode narrows their range after the settings were read.
    connect(connection_->updAddres, &QSpinBox::valueChanged, this, [this](int value) { session_.address = value; });
    connect(connection_->updAddresKALM, &QSpinBox::valueChanged, this,
            [this](int value) { session_.calibratorAddress = value; });
}

void MainWindow::startUp()
{
    // 1. The memory file dialogs start in the executable's folder.
    memoryFileFolder_ = QCoreApplication::applicationDirPath();
    if (memoryActions_) {
        memoryActions_->setFileFolder(memoryFileFolder_);
    }

    // The settings file is read first: its extra device paths join the port
    // list; its values go into the controls at step 6.
    settings_ = loadSettings(options_.settingsPath, *op_);

    // 2. Port lists (the simulator's ports join them in demonstration mode).
    QStringList extraPorts = settings_.extraPorts;
    if (options_.demo) {
        extraPorts << sim::kSimDevicePort << sim::kSimCalibratorPort;
    }
    // Network ports follow the local ones; a network port the file names as
    // the device's or the calibrator's is offered, too.
    NetworkPortSettings network = readNetworkPortSettings(options_.settingsPath);
    networkLines_.setDelayMs(network.delayMs);
    for (const QString& port : {settings_.port, settings_.portKalm}) {
        if (isNetworkPortName(port)) {
            network.ports.append(port);
        }
    }
    // The system's own ports join once the window is shown (takeSystemPorts):
    // asking for them can take longer than the whole start-up.
    session_.portList = withNetworkPorts(mergePortList({}, extraPorts), network.ports);
    connection_->setPortList(session_.portList);

    // 3. Address 0 is not allowed until a search result permits it.
    session_.address0Allowed = false;

    // 4-5. The speed lists and the device type chooser are filled as the page is built.

    // 6. Settings.
    readSettingsFile();
    if (options_.demo) {
        demo_ = makeDemoLines(settings_);
        lineMaker_ = networkLines_.maker(demo_->maker);
        selectDemoPorts();
    }

    // 7-9.
    hideUnverifiedErrorColumns();
    connection_->checkAllSearchEntries();
    if (options_.demo) {
        // The first search of a demonstration finds the devices of its line.
        const sim::DemoLineLayout line = sim::demoLineLayout();
        connection_->presetSearch(sim::kSimDevicePort, QString::number(line.baud), line.firstAddress, line.lastAddress);
    }
    fillFixedLists();

    // 10. Addresses from the up-downs; the tree fully expanded.
    session_.address = connection_->updAddres->value();
    session_.calibratorAddress = connection_->updAddresKALM->value();
    parameters_->TreeView1->expandAll();

    // 11. The progress bars and pnOK lie over the status bar.
    status_->ProgressBarKalibr->hide();

    // 12-13.
    applyInitialState();
    applyWindowMode();
    updateMenuForPage(pageTypeAt(pageControl_->currentIndex()));
}

void MainWindow::fillFixedLists()
{
    const auto fill = [this](const char* name, const QStringList& entries) {
        if (auto* combo = findControl<QComboBox>(this, QLatin1String(name))) {
            combo->clear();
            combo->addItems(entries);
            combo->setCurrentIndex(entries.isEmpty() ? -1 : 0);
        }
    };
    for (const char* name : {"cbOtobrVelichina1", "cbOtobrVelichina2", "cbOtobrVelichina"}) {
        fill(name, unitsOfFamily(QStringLiteral("1")).units);
    }
    for (const char* name : {"cbRezhim1", "cbRezhim2", "cbRezhim3", "cbRezhim4", "cbRezhim"}) {
        fill(name, outputModes());
    }
    for (const char* name :
         {"cbObrivCurrent1", "cbObrivCurrent2", "cbObrivCurrent3", "cbObrivCurrent4", "cbObrivCurrent"}) {
        fill(name, breakCurrents());
    }
    for (const char* name : {"chbClassTochnosti", "chbClassTochnostiOTK"}) {
        fill(name, accuracyClasses());
    }
    indicatorErrors_ = indicatorErrorTexts();
}

void MainWindow::hideUnverifiedErrorColumns()
{
    const bool verified[4] = {settings_.verificationAdcMode, settings_.verificationAdcDac05Mode,
                              settings_.verificationAdcDac020Mode, settings_.verificationAdcDac420Mode};
    for (int column = 0; column < 4; ++column) {
        if (verified[column]) {
            continue;
        }
        for (int channel = 1; channel <= 4; ++channel) {
            const QString suffix = QString::number(channel) + QLatin1String(VerificationPage::kErrorColumns[column]);
            setControlVisible(this, QStringLiteral("lbRelError") + suffix, false);
            setControlVisible(this, QStringLiteral("edRelError") + suffix, false);
        }
    }
}

void MainWindow::applyInitialState()
{
    session_.updateIdentity([](DeviceIdentity& identity) { identity.channelCount = 4; });
    session_.errorFlag = false;
    session_.connectionSpeedIndex = connection_->cbSpeed->currentIndex();
    session_.shownSpeedIndex = connection_->cbSpeed->currentIndex();
    readingsFileName_ = QStringLiteral("mes1.dat");
    tmrDelay4sec_->setInterval(settings_.settingTimeAdc);
    for (int channel = 0; channel < 4; ++channel) {
        measurement_->updNumCharsIzmerenie[channel]->setValue(settings_.numSignesToDisplay[channel]);
    }
    for (const char* name : {"chbClassTochnosti", "chbClassTochnostiOTK"}) {
        findControl<QComboBox>(this, QLatin1String(name))->setCurrentIndex(settings_.accuracyGrade);
    }
    for (const char* name : {"chbCoef07", "chbCoef07OTK"}) {
        setControlChecked(this, QLatin1String(name), settings_.coef07);
    }
    session_.exchangeLogEnabled = settings_.log;
    session_.clearExchangeLog();
    setControlChecked(this, QStringLiteral("chbArchSost"), settings_.enableSavingToFile);
}

void MainWindow::selectDemoPorts()
{
    connection_->cbPORTI->setCurrentText(sim::kSimDevicePort);
    connection_->cbPORTIKALM->setCurrentText(sim::kSimCalibratorPort);
}

bool MainWindow::messagesEnabled() const
{
    return menu_.mnuMessages->isChecked();
}

} // namespace velt
