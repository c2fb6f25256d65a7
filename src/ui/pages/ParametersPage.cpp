/*
 * Builds the parameter page: a tree whose root "Память" holds the subgroup nodes, and a panel area
 * that stacks every panel in one column. Only the panel of the current node is visible, because
 * showSelectedPanel first hides all of them and then shows one by the node's text. removeNode,
 * insertNode and setNodes edit the root's direct children by text and keep each text unique.
 * setNodes reorders the existing items in place, so marks drawn on them survive, and it keeps the
 * selection where it can. TreeView1Change is called on every user selection change, so whoever
 * assigns it decides which panel appears.
 */
#include "ui/pages/ParametersPage.h"

#include "shell/DateTimeLocale.h"
#include "shell/DeviceDescription.h"

#include "ui/pages/ChannelMatrixGrid.h"
#include "ui/pages/ChannelParamControls.h"
#include "ui/pages/IndicationPanel.h"
#include "ui/pages/TreeMarks.h"
#include "ui/pages/OtherPanel.h"
#include "ui/pages/CoefficientPanels.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velt {

namespace {

// Child nodes created under the root at construction, in this order; showSelectedPanel and
// setNodes find nodes only by these exact texts.
const char* const kDesignedNodes[] = {
    "Заголовок", "Параметры", "Градуировка АЦП", "Градуировка ЦАП", "Температурная коррекция", "Индикация"};

// The title label's object name is the panel's name plus "Title", for example "pnEEPROMTitle". The
// font is copied, made bold and set back, so only this label is bold.
QLabel* panelTitle(QWidget* panel, const QString& text)
{
    QLabel* title = makeLabel(panel, panel->objectName() + QStringLiteral("Title"), text);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

// The unsaved-change glyph of a tree node: a small orange pencil-tip dot.
} // namespace

// The build order only creates the widgets. The order in which panels stack comes from panels(),
// and the final HideAllParamTables leaves every panel hidden until a node is selected.
ParametersPage::ParametersPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsParameters"));

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderLabel(QStringLiteral("Подгруппы параметров прибора"));
    TreeView1->setFixedWidth(240);
    // The root is selectable too: its text "Память" maps to pnEEPROM in showSelectedPanel.
    rootNode = new QTreeWidgetItem(TreeView1, {QStringLiteral("Память")});
    for (const char* text : kDesignedNodes) {
        new QTreeWidgetItem(rootNode, {QString::fromUtf8(text)});
    }

    panelArea_ = new QWidget(this);
    panelArea_->setObjectName(QStringLiteral("pnParamArea"));
    auto* area = new QVBoxLayout(panelArea_);
    area->setContentsMargins(0, 0, 0, 0);

    buildRegime();
    matrix = new ChannelMatrixGrid(panelArea_);
    buildEeprom();
    buildHeader();
    buildChannelPages();
    buildCombined();
    buildCalibrationPanels();
    buildOtherPanels();
    // A panel missing from panels() is neither placed in this layout nor hidden with the others.
    // The trailing stretch keeps the visible panels pinned to the top.
    for (QWidget* panel : panels()) {
        area->addWidget(panel);
    }
    area->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->addWidget(TreeView1);
    page->addWidget(panelArea_, 1);

    HideAllParamTables();
    // The callback is checked on every change, so it may be assigned after construction or left
    // empty. setNodes blocks the tree's signals, so its own reselection does not reach it.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (TreeView1Change) {
            TreeView1Change();
        }
    });
}

// This one list sets both the stacking order and the set of widgets that HideAllParamTables hides.
QList<QWidget*> ParametersPage::panels() const
{
    return {gbRegime,    matrix,       pnZagolovok, pnEEPROM, pnParam,        pnGradACP,
            pnGradCAP,   pnTCorrCoef,  pnIndication, pnOther, pnCombinedParam, pnFactorySettings};
}

// Every panel made here gets a QVBoxLayout whose first item is the bold title. The build methods
// rely on this when they static_cast layout() back to QVBoxLayout.
QWidget* ParametersPage::newPanel(const QString& name, const QString& title)
{
    QWidget* panel = makePanel(panelArea_, name);
    auto* column = new QVBoxLayout(panel);
    column->addWidget(panelTitle(panel, title));
    return panel;
}

void ParametersPage::buildEeprom()
{
    pnEEPROM = newPanel(QStringLiteral("pnEEPROM"), QStringLiteral("Память прибора"));
    auto* column = static_cast<QVBoxLayout*>(pnEEPROM->layout());
    column->addWidget(makeLabel(pnEEPROM, QStringLiteral("lbEEPROM"),
                                QStringLiteral("Чтение всех параметров прибора из энергонезависимой памяти.")));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(makeButton(pnEEPROM, QStringLiteral("btnEEPROMRead"), QStringLiteral("Прочитать")));
    column->addLayout(row);
}

void ParametersPage::buildHeader()
{
    pnZagolovok = newPanel(QStringLiteral("pnZagolovok"), QStringLiteral("Заголовок"));
    auto* column = static_cast<QVBoxLayout*>(pnZagolovok->layout());

    QGroupBox* header = makeGroup(pnZagolovok, QStringLiteral("gbHeader"), QStringLiteral("Заголовок прибора"));
    edSerialNo1 = makeNumericEdit(header, QStringLiteral("edSerialNo1"));
    edSerialNo1->setFixedWidth(129);
    edSerialNo2 = makeNumericEdit(header, QStringLiteral("edSerialNo2"));
    edSerialNo2->setFixedWidth(80);
    chbTire = makeCheck(header, QStringLiteral("chbTire"), QStringLiteral("Дефис"));
    // The date starts at today until a device header fills it.
    DateTimePicker1 = new QDateEdit(QDate::currentDate(), header);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    // Day, month and the calendar's month names the Russian way on any system.
    DateTimePicker1->setLocale(dateTimeLocale());
    // The display format is the short date format of that same locale, so the edit and its popup
    // calendar agree.
    DateTimePicker1->setDisplayFormat(dateTimeLocale().dateFormat(QLocale::ShortFormat));
    auto* serial = new QHBoxLayout;
    serial->addWidget(edSerialNo1);
    serial->addWidget(makeLabel(header, QStringLiteral("lbTire"), QStringLiteral("-")));
    serial->addWidget(edSerialNo2);
    serial->addWidget(chbTire);
    serial->addStretch(1);
    auto* grid = new QGridLayout(header);
    grid->addWidget(makeLabel(header, QStringLiteral("lbSerialNo"), QStringLiteral("Серийный №")), 0, 0);
    grid->addLayout(serial, 0, 1);
    grid->addWidget(makeLabel(header, QStringLiteral("lbDate"), QStringLiteral("Дата изготовления")), 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1, Qt::AlignLeft);
    column->addWidget(header);

    QGroupBox* notes = makeGroup(pnZagolovok, QStringLiteral("gbNotes"), QStringLiteral("Для заметок"));
    memNotes = new QPlainTextEdit(notes);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    auto* remain = new QHBoxLayout;
    remain->addWidget(makeLabel(notes, QStringLiteral("lbCharactersRemain"), QStringLiteral("Осталось символов:")));
    QLineEdit* counter = makeNumericEdit(notes, QStringLiteral("edCharactersRemain"));
    // Read-only: the count is only displayed, never typed.
    counter->setReadOnly(true);
    counter->setMaximumWidth(60);
    remain->addWidget(counter);
    remain->addStretch(1);
    auto* notesColumn = new QVBoxLayout(notes);
    notesColumn->addWidget(memNotes);
    notesColumn->addLayout(remain);
    column->addWidget(notes);
    column->addLayout(
        makeReadWriteRow(pnZagolovok, QStringLiteral("btnZagolovokRead"), QStringLiteral("btnZagolovokWrite")));
}

// The three radios share gbRegime as their parent, so Qt keeps them mutually exclusive. Only their
// names and texts are set here, and no signals are connected in this file.
void ParametersPage::buildRegime()
{
    gbRegime = makeGroup(panelArea_, QStringLiteral("gbRegime"), QStringLiteral("Конфигурация каналов"));
    auto* row = new QHBoxLayout(gbRegime);
    const std::pair<const char*, const char*> choices[] = {{"rb14", "1 - 4"}, {"rb24", "2 - 4"}, {"rb44", "4 - 4"}};
    for (const auto& [name, text] : choices) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), gbRegime);
        radio->setObjectName(QString::fromUtf8(name));
        row->addWidget(radio);
    }
    row->addStretch(1);
}

void ParametersPage::buildChannelPages()
{
    pnParam = newPanel(QStringLiteral("pnParam"), QStringLiteral("Параметры каналов"));
    auto* column = static_cast<QVBoxLayout*>(pnParam->layout());
    pcParam = new PageControl(QStringLiteral("pcParam"), pnParam);
    // Four fixed channel tabs; the channel number text "1" to "4" is passed on to
    // buildChannelParamControls.
    for (int channel = 1; channel <= 4; ++channel) {
        const QString number = QString::number(channel);
        QWidget* page = pcParam->addPage(QStringLiteral("tsParam") + number, QStringLiteral("Канал ") + number);
        buildChannelParamControls(page, number);
    }
    column->addWidget(pcParam);

    // Extra display units stay hidden for every kind; the factory button sits under the pages.
    QGroupBox* extraUnits =
        makeGroup(pnParam, QStringLiteral("gbExtraUnits"), QStringLiteral("Дополнительные единицы"));
    cbExtraUnits = makeCombo(extraUnits, QStringLiteral("cbExtraUnits"));
    (new QHBoxLayout(extraUnits))->addWidget(cbExtraUnits);
    // Both groups start hidden, and HideAllParamTables and showSelectedPanel never show them,
    // because they are children of pnParam and are not in panels().
    extraUnits->hide();
    QGroupBox* factoryCorrection =
        makeGroup(pnParam, QStringLiteral("gbFactoryCorrection"), QStringLiteral("Заводская коррекция"));
    factoryCorrection->hide();
    column->addWidget(extraUnits);
    column->addWidget(factoryCorrection);

    // The factory settings button serves the channel pages and the combined panel alike.
    pnFactorySettings = makePanel(panelArea_, QStringLiteral("pnFactorySettings"));
    auto* row = new QHBoxLayout(pnFactorySettings);
    row->setContentsMargins(9, 0, 9, 0);
    row->addWidget(
        makeButton(pnFactorySettings, QStringLiteral("btnFactorySettings"), QStringLiteral("Завод. уст.")));
    row->addStretch(1);
}

void ParametersPage::buildCombined()
{
    pnCombinedParam = newPanel(QStringLiteral("pnCombinedParam"), QStringLiteral("Параметры канала"));
    auto* tabs = new PageControl(QStringLiteral("tsCombinedParam"), pnCombinedParam);
    QWidget* page = tabs->addPage(QStringLiteral("tsCombinedParamPage"), QStringLiteral("Канал"));
    // An empty number: the combined page's controls are built with no channel suffix.
    buildChannelParamControls(page, QString());
    pnCombinedParam->layout()->addWidget(tabs);
}

void ParametersPage::buildCalibrationPanels()
{
    pnGradACP = newPanel(QStringLiteral("pnGradACP"), QStringLiteral("Градуировочные коэффициенты АЦП"));
    buildAdcCoefficientControls(pnGradACP, static_cast<QVBoxLayout*>(pnGradACP->layout()));
    // The stretch pushes the read and write row to the bottom of the panel, under the coefficient
    // controls.
    static_cast<QVBoxLayout*>(pnGradACP->layout())->addStretch(1);
    static_cast<QVBoxLayout*>(pnGradACP->layout())
        ->addLayout(makeReadWriteRow(pnGradACP, QStringLiteral("btnGradACPRead"), QStringLiteral("btnGradACPWrite")));

    pnGradCAP = newPanel(QStringLiteral("pnGradCAP"), QStringLiteral("Градуировочные коэффициенты ЦАП"));
    pcCAPGrad = new PageControl(QStringLiteral("pcCAPGrad"), pnGradCAP);
    for (int channel = 1; channel <= 4; ++channel) {
        const QString number = QString::number(channel);
        QWidget* page = pcCAPGrad->addPage(QStringLiteral("tsCAPGrad") + number, QStringLiteral("Канал ") + number);
        auto* column = new QVBoxLayout(page);
        buildDacChannelControls(page, column, channel);
        column->addStretch(1);
        // Each DAC tab has its own pair of buttons, with the channel number as the suffix, for
        // example btnGradCapRead2 and btnGradCapWrite2.
        column->addLayout(makeReadWriteRow(page, QStringLiteral("btnGradCapRead") + number,
                                           QStringLiteral("btnGradCapWrite") + number));
    }
    pnGradCAP->layout()->addWidget(pcCAPGrad);

    pnTCorrCoef = newPanel(QStringLiteral("pnTCorrCoef"), QStringLiteral("Коэффициенты температурной коррекции"));
    buildTemperatureCoefficientControls(pnTCorrCoef, static_cast<QVBoxLayout*>(pnTCorrCoef->layout()));
    static_cast<QVBoxLayout*>(pnTCorrCoef->layout())->addStretch(1);
    static_cast<QVBoxLayout*>(pnTCorrCoef->layout())
        ->addLayout(makeReadWriteRow(pnTCorrCoef, QStringLiteral("btnTGradRead"), QStringLiteral("btnTGradWrite")));
}

void ParametersPage::buildOtherPanels()
{
    pnIndication = newPanel(QStringLiteral("pnIndication"), QStringLiteral("Индикация"));
    static_cast<QVBoxLayout*>(pnIndication->layout())->addStretch(1);
    static_cast<QVBoxLayout*>(pnIndication->layout())
        ->addLayout(
            makeReadWriteRow(pnIndication, QStringLiteral("btnIndicationRead"), QStringLiteral("btnIndicationWrite")));

    pnOther = newPanel(QStringLiteral("pnOther"), QStringLiteral("Разное"));
    auto* column = static_cast<QVBoxLayout*>(pnOther->layout());
    // The correction check boxes have fixed positions: the window mode moves them.
    gbCorrections = makeGroup(pnOther, QStringLiteral("gbCorrections"), QStringLiteral("Коррекция"));
    // The group has no layout. Its fixed 230 by 50 size and the move() positions place the two
    // check boxes directly: the manual one at x 11 (kManualCorrectionLeftFactory) and the
    // temperature one at x 83 (kManualCorrectionLeftUser).
    gbCorrections->setFixedSize(230, 50);
    chbManualCorrection = makeCheck(gbCorrections, QStringLiteral("chbManualCorrection"), QStringLiteral("Ручная"));
    chbManualCorrection->move(kManualCorrectionLeftFactory, 22);
    chbTemperatureCorrection =
        makeCheck(gbCorrections, QStringLiteral("chbTemperatureCorrection"), QStringLiteral("Температурная"));
    chbTemperatureCorrection->move(kManualCorrectionLeftUser, 22);
    column->addWidget(gbCorrections);
    column->addStretch(1);
    column->addLayout(makeReadWriteRow(pnOther, QStringLiteral("btnOtherRead"), QStringLiteral("btnOtherWrite")));
    buildIndicationPanel(pnIndication);
    buildOtherPanel(pnOther);
}

void ParametersPage::HideAllParamTables()
{
    for (QWidget* panel : panels()) {
        panel->hide();
    }
}

// With no current node, every panel stays hidden. For "Параметры", pnFactorySettings is always
// shown. For family "7", the matrix is shown without gbRegime. When isXxFamily holds, the matrix
// is shown with gbRegime. In both of those cases pnCombinedParam appears only while a matrix
// button is pressed. Every other family gets the tabbed pnParam.
void ParametersPage::showSelectedPanel(const QString& familyCode, bool channelButtonPressed)
{
    HideAllParamTables();
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (node == nullptr) {
        return;
    }
    const QString text = node->text(0);
    if (text == QStringLiteral("Параметры")) {
        pnFactorySettings->show();
        const bool xx = isXxFamily(familyCode);
        if (xx || familyCode == QStringLiteral("7")) {
            gbRegime->setVisible(xx);
            matrix->show();
            pnCombinedParam->setVisible(channelButtonPressed);
        } else {
            pnParam->show();
        }
        return;
    }
    // Maps node text to panel, including the root "Память" and "Разное", which is not among the
    // initial nodes but can be added with insertNode or setNodes.
    const std::pair<const char*, QWidget*> byText[] = {
        {"Память", pnEEPROM},
        {"Заголовок", pnZagolovok},
        {"Индикация", pnIndication},
        {"Температурная коррекция", pnTCorrCoef},
        {"Градуировка АЦП", pnGradACP},
        {"Градуировка ЦАП", pnGradCAP},
        {"Разное", pnOther},
    };
    // There is no break, but node texts are kept unique, so at most one panel matches. An unknown
    // text leaves everything hidden.
    for (const auto& [nodeText, panel] : byText) {
        if (text == QString::fromUtf8(nodeText)) {
            panel->show();
        }
    }
}

// Searches only the root's direct children and deletes the first one with this text. An absent
// text, or the root's own text, changes nothing.
void ParametersPage::removeNode(const QString& text)
{
    for (int i = 0; i < rootNode->childCount(); ++i) {
        if (rootNode->child(i)->text(0) == text) {
            delete rootNode->takeChild(i);
            return;
        }
    }
}

// A text that is already present is ignored, which keeps node texts unique. A position outside
// 0..childCount appends, for example -1. A position equal to childCount also ends up last, through
// insertChild.
void ParametersPage::insertNode(const QString& text, int position)
{
    if (nodeTexts().contains(text)) {
        return;
    }
    auto* node = new QTreeWidgetItem({text});
    if (position < 0 || position > rootNode->childCount()) {
        rootNode->addChild(node);
    } else {
        rootNode->insertChild(position, node);
    }
}

// For each position i, the children before i are already final. The matching item is searched for
// from i onward, taken out and reinserted at i; if none is found, a new item is made. Trailing
// extras are then deleted. Example: children [A,B,C] with texts [C,A]: i=0 moves C to give
// [C,A,B], i=1 finds A already in place, and B is deleted. A repeated text in the list makes a
// second, new node.
void ParametersPage::setNodes(const QStringList& texts)
{
    QTreeWidgetItem* current = TreeView1->currentItem();
    // The current node's text is captured first because taking items out can change or clear the
    // current item.
    const QString currentText = current != nullptr ? current->text(0) : QString();
    // Blocks signals for the whole rebuild and for the final setCurrentItem, so TreeView1Change
    // never sees the intermediate states.
    const QSignalBlocker block(TreeView1);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int at = static_cast<int>(i);
        QTreeWidgetItem* item = nullptr;
        for (int j = at; j < rootNode->childCount(); ++j) {
            if (rootNode->child(j)->text(0) == texts[i]) {
                item = rootNode->takeChild(j);
                break;
            }
        }
        rootNode->insertChild(at, item != nullptr ? item : new QTreeWidgetItem({texts[i]}));
    }
    while (rootNode->childCount() > texts.size()) {
        delete rootNode->takeChild(rootNode->childCount() - 1);
    }
    rootNode->setExpanded(true);
    // The selection stays on its node when the node stays, else none is selected.
    QTreeWidgetItem* kept = currentText.isEmpty() ? nullptr : node(currentText);
    TreeView1->setCurrentItem(kept);
}

// Checks the children first, then the root, and returns the first match or null.
QTreeWidgetItem* ParametersPage::node(const QString& text) const
{
    for (int i = 0; i < rootNode->childCount(); ++i) {
        if (rootNode->child(i)->text(0) == text) {
            return rootNode->child(i);
        }
    }
    return rootNode->text(0) == text ? rootNode : nullptr;
}

void ParametersPage::setUnsavedMark(const QString& nodeText, bool marked)
{
    // The velt:: qualification is needed because the member of the same name hides the free
    // function inside the class.
    velt::setUnsavedMark(TreeView1, nodeText, marked);
}

bool ParametersPage::unsavedMark(const QString& nodeText) const
{
    return hasUnsavedMark(TreeView1, nodeText);
}

// Clears the root's children only: nodeTexts excludes the root, so any mark on the root itself is
// left alone.
void ParametersPage::clearUnsavedMarks()
{
    for (const QString& text : nodeTexts()) {
        setUnsavedMark(text, false);
    }
}

QStringList ParametersPage::nodeTexts() const
{
    QStringList texts;
    for (int i = 0; i < rootNode->childCount(); ++i) {
        texts.append(rootNode->child(i)->text(0));
    }
    return texts;
}

} // namespace velt
