#pragma once

#include "device/ChannelMatrix.h"
#include "device/ParamPage.h"
#include "ui/services/PageServices.h"

#include <QObject>
#include <memory>
#include <optional>

class QAbstractButton;
class QWidget;

namespace velt {

class PageController;
class ParametersPage;

// The parameter pages' controller: the read and write buttons of the
// channel pages (btnParamRead1-4, btnParamWrite1-4) and of the combined
// panel (btnParamRead, btnParamWrite, for the pair of the pressed matrix
// button), the channel matrix, the channel configuration of the variant
// with shared inputs (rb14, rb24, rb44), the unsaved-change mark of the
// "Параметры" node and the key filters of the parameter edits. The read and
// write are the page controller's over the core's parameter page; the
// channel matrix and the configuration are this page's own.
class ParamActions : public QObject {
    Q_OBJECT
public:
    ParamActions(PageServices& services, ParametersPage& parameters);
    ~ParamActions() override;

    void readPage(const ParamTarget& target);
    void writePage(const ParamTarget& target);
    // The page controller that reads and writes every target.
    PageController& page() const { return *page_; }

    // The input and output the combined panel shows.
    void setCombinedPair(int input, int output) { combined_ = ParamTarget::pair(input, output); }
    const ParamTarget& combinedPair() const { return combined_; }

    // Channel matrix: rebuilt for the session's kind, configuration and
    // pressed cell; a matrix button pressed.
    void repaintMatrix();
    void pressMatrixCell(const MatrixCell& cell);
    std::optional<MatrixCell> pressedCell() const { return pressed_; }

    // The current channel configuration (0 "1 - 4", 1 "2 - 4", 2 "4 - 4"):
    // set by rb14Click/rb24Click/rb44Click, by a read and by a write.
    int channelConfig() const { return config_; }
    void setChannelConfig(int config);
    // Copies and locks the input fields of the pages whose input is shared,
    // shows the source labels and enables the ADC calibration channels.
    void showChannelConfig();

    // A new connection or kind: the parameters have not been read since, nothing pressed.
    void forgetParametersRead();
    bool parametersReadSinceConnection() const { return paramsRead_; }
    // The whole memory was read: parameters read, configuration from the image.
    void takeWholeMemoryRead();
    // The session's device kind changed: filters, configuration, matrix.
    void applyKind();

Q_SIGNALS:
    void parametersRead();
    // A matrix button is pressed (true) or none is (false).
    void channelButtonPressedChanged(bool pressed);
    // The configuration the status bar shows changed (once it is known).
    void channelConfigChanged(int config);

private:
    QAbstractButton* button(const QString& name) const;
    std::unique_ptr<PageController> makePage();
    void installKeyFilters();
    void lockInputSide(int page, bool locked);
    int configOfImage() const;
    void showCombinedFromImage(const MatrixCell& cell);
    void showCombinedPanel(const MatrixCell& cell);

    PageServices& services_;
    ParametersPage& parameters_;
    std::unique_ptr<PageController> page_;
    ParamTarget combined_ = ParamTarget::pair(1, 1);
    std::optional<MatrixCell> pressed_;
    int config_ = ConfigFourFour;
    // The configuration came from the device (a read or a write) or the user
    // chose it; before that the status bar shows none.
    bool configKnown_ = false;
    bool paramsRead_ = false;
};

} // namespace velt
