#pragma once

#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace velt {

class UpDown;

// The "Связь" page: device link settings, search options and results, the
// calibrator link, the device type chooser and the connection write.
// The device operations behind its buttons are attached through the hooks.
class ConnectionPage : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionPage(QWidget* parent);

    // Fills the port lists (device, calibrator, search) with the first port selected.
    void setPortList(const QStringList& ports);
    // Appends a port to the three port lists (checked for the search); the
    // selections stay.
    void addPort(const QString& port);
    // The groups of the left column keep the width of the widest, so that
    // hiding the calibrator group or swapping in the search state does not
    // move the page. Called once the buttons have their final sizes.
    void holdColumnWidth();
    // Checks every entry of both search lists.
    void checkAllSearchEntries();
    // Sets the search options to one port and speed and an address range
    // (the demonstration line, whose devices share one port).
    void presetSearch(const QString& port, const QString& speed, int minAddress, int maxAddress);

    // Hooks run by the controls; empty until the connection feature sets them.
    std::function<void()> btnConnectClick;
    std::function<void()> btnSearchClick;
    std::function<void()> Button1Click;
    std::function<void()> mnuConnectSelectedClick;
    std::function<void()> lvPortListDblClick;
    std::function<void()> btnConnectKALMClick;
    std::function<void()> btnConnectionWriteClick;
    std::function<void(int)> chbSetPriborTypeChange;

    // Device link
    QGroupBox* gbConnection;
    QComboBox* cbPORTI;
    QComboBox* cbSpeed;
    QLineEdit* edAdres;
    UpDown* updAddres;
    QPushButton* btnConnect;
    QPushButton* btnSearch;
    QPushButton* btnAddNetworkPort;
    QPushButton* btnConnectionWrite;
    QCheckBox* chbAutoEEPROMRead;
    QCheckBox* chbAdvancedSearchParam;

    // Search options
    QGroupBox* gbSearchOptions;
    QListWidget* clbPortSearchList;
    QListWidget* clbSpeedSearchOptions;
    QPushButton* btnPortiCurrent;
    QPushButton* btnPortiAll;
    QPushButton* btnSpeedCurrent;
    QPushButton* btnSpeedAll;
    QCheckBox* chbAdresMode;
    QLineEdit* edAdresesSearchMin;
    QLineEdit* edAdresesSearchMax;
    QLabel* lbAdresesSeparator;

    // Search state
    QGroupBox* gbSearch;
    QLabel* lbSearchCurrentPort;
    QLabel* lbSearchCurrentSpeed;
    QLabel* lbSearchCurrentAdres;
    QPushButton* Button1;

    // Search results
    QTreeWidget* lvPortList;
    QMenu* pmPortList;
    QAction* mnuConnectSelected;

    // Calibrator link
    QGroupBox* gbConnectionKALM;
    QComboBox* cbPORTIKALM;
    QComboBox* cbSpeedKALM;
    QLineEdit* edAdresKALM;
    UpDown* updAddresKALM;
    QPushButton* btnConnectKALM;

    // Device type
    QGroupBox* gbPriborType;
    QLabel* lbPriborType;
    QComboBox* chbSetPriborType;
    QLineEdit* edSetPriborType;
    QLabel* lbPriborTypeDemo;

    // Factory-only state group
    QGroupBox* gbSostPribora;

private:
    // The port, speed and address group of the device link and of the
    // calibrator link; object names end in the suffix ("" or "KALM").
    struct LinkGroup {
        QGroupBox* group;
        QComboBox* port;
        QComboBox* speed;
        QLineEdit* address;
        UpDown* upDown;
        QGridLayout* grid;
    };
    LinkGroup buildLinkGroup(const QString& suffix, const QString& title, const QStringList& speeds);
    QGroupBox* buildDeviceLink();
    QGroupBox* buildSearchOptions();
    QGroupBox* buildSearchState();
    QGroupBox* buildCalibratorLink();
    QGroupBox* buildDeviceType();
    void buildResultList();
    void wireControls();
    void checkOnly(QListWidget* list, const QString& text);
};

} // namespace velt
