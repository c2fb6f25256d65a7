#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velt {

class ChannelMatrixGrid;
class PageControl;

// The "Параметры" page: the parameter tree TreeView1 on the left and, on the
// right, the panel of the selected tree node.
class ParametersPage : public QWidget {
    Q_OBJECT
public:
    explicit ParametersPage(QWidget* parent);

    // Hides every panel of the tree (HideAllParamTables).
    void HideAllParamTables();
    // Shows the panel of the selected node. The "Параметры" node depends on
    // the device family and on whether a channel button of the matrix is pressed.
    void showSelectedPanel(const QString& familyCode, bool channelButtonPressed);

    // Tree editing for the window modes and device kinds.
    void removeNode(const QString& text);
    void insertNode(const QString& text, int position); // position < 0: at the end
    QStringList nodeTexts() const;
    // Makes the children of the root exactly these nodes in this order;
    // nodes kept keep their marks.
    void setNodes(const QStringList& texts);

    // The unsaved-change mark of a tree node ("Параметры", "Заголовок", ...):
    // a marked node is drawn bold with a mark glyph. Nothing for an absent node.
    void setUnsavedMark(const QString& nodeText, bool marked);
    bool unsavedMark(const QString& nodeText) const;
    void clearUnsavedMarks();

    // Runs after the user selects another tree node.
    std::function<void()> TreeView1Change;

    QTreeWidget* TreeView1;
    QTreeWidgetItem* rootNode;

    QGroupBox* gbRegime;
    ChannelMatrixGrid* matrix; // sgChanels with its captions
    QWidget* pnEEPROM;
    QWidget* pnZagolovok;
    QWidget* pnParam;
    QWidget* pnCombinedParam;
    QWidget* pnFactorySettings; // btnFactorySettings under the parameters of either kind of panel
    QWidget* pnGradACP;
    QWidget* pnGradCAP;
    QWidget* pnTCorrCoef;
    QWidget* pnIndication;
    QWidget* pnOther;

    PageControl* pcParam;
    PageControl* pcCAPGrad;

    // Header
    QLineEdit* edSerialNo1;
    QLineEdit* edSerialNo2;
    QCheckBox* chbTire;
    QDateEdit* DateTimePicker1;
    QPlainTextEdit* memNotes;

    // Other settings
    QGroupBox* gbCorrections;
    QCheckBox* chbManualCorrection;
    QCheckBox* chbTemperatureCorrection;

    QComboBox* cbExtraUnits;

private:
    QWidget* newPanel(const QString& name, const QString& title);
    void buildEeprom();
    void buildHeader();
    void buildRegime();
    void buildChannelPages();
    void buildCombined();
    void buildCalibrationPanels();
    void buildOtherPanels();
    QList<QWidget*> panels() const;
    QTreeWidgetItem* node(const QString& text) const;

    QWidget* panelArea_;
};

// Left positions of the correction check boxes in the two window modes.
constexpr int kManualCorrectionLeftFactory = 11;
constexpr int kManualCorrectionLeftUser = 83;

} // namespace velt
