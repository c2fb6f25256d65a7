#pragma once

#include "device/ParamPage.h"
#include "ui/services/PageServices.h"

#include <QObject>

class QAbstractButton;
class QWidget;

namespace velt {

class ParametersPage;

// The read and write buttons of the parameter pages: btnParamRead1-4 and
// btnParamWrite1-4 of the channel pages, btnParamRead and btnParamWrite of
// the combined panel (for its current input and output). The controls are
// read and shown by object name; the checks, encoding and memory work are
// the core's parameter page model, run on the framing's worker.
class ParamActions : public QObject {
    Q_OBJECT
public:
    ParamActions(PageServices& services, ParametersPage& parameters);

    void readPage(const ParamTarget& target);
    void writePage(const ParamTarget& target);

    // The input and output the combined panel shows.
    void setCombinedPair(int input, int output) { combined_ = ParamTarget::pair(input, output); }
    const ParamTarget& combinedPair() const { return combined_; }

    // The state of the named controls as the widgets hold it.
    ControlState collect(const QStringList& names) const;
    // Control states into the widgets of those names.
    void show(const ControlState& state) const;

Q_SIGNALS:
    void parametersRead();

private:
    QAbstractButton* button(const QString& name) const;

    PageServices& services_;
    ParametersPage& parameters_;
    ParamTarget combined_ = ParamTarget::pair(1, 1);
};

} // namespace velt
