#pragma once

#include "device/PageModel.h"
#include "ui/binding/ControlAdapter.h"

#include <QList>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;

namespace velt {

// The controls of one page resolved to their widgets once, when the page is
// bound: every later collect and show goes through the bound list, never a
// look-up by name. A name with no widget under the root, with more than one,
// or with a widget its form cannot show is a fault in the building of the
// window: it fails an assertion and is listed in faults().
class PageBinding {
public:
    PageBinding() = default;
    // checked: a fault fails the assertion (tests that list the faults pass false).
    PageBinding(const QWidget* root, const QList<ControlEntry>& entries, bool checked = true);

    const QList<BoundControl>& controls() const { return controls_; }
    const QStringList& faults() const { return faults_; }
    bool contains(const QString& name) const;
    // The widget bound to a name; null when the page has no such control.
    QWidget* widget(const QString& name) const;
    QStringList names() const;

    // The page's controls as the widgets hold them, in page order.
    ControlState collect() const;
    // The values of the state's bound controls into their widgets (names the
    // page does not bind are left alone).
    void show(const ControlState& state) const;
    // Every bound up-down moves to the number its edit shows.
    void followUpDowns() const;
    // edited is called when the person changes one of the named controls
    // (a control's name, or the name of the up-down beside an edit); with
    // anyChange on every change of their values that is not a show.
    void onEdited(const QStringList& names, QObject* context, const std::function<void()>& edited,
                  bool anyChange = false) const;

private:
    QList<BoundControl> controls_;
    QStringList faults_;
};

} // namespace velt
