#pragma once

#include "device/ControlInput.h"

#include <QPointer>
#include <functional>

class QObject;
class QWidget;

namespace velt {

class UpDown;

// One control of a page bound to its widget: what the core says of it and
// the widget the window built for it. An edit with an up-down beside it
// carries the up-down too: it shows the edit's number.
struct BoundControl {
    ControlEntry entry;
    QPointer<QWidget> widget;
    QPointer<UpDown> upDown;
};

// Whether a widget is one the control's form can be shown in.
bool widgetFits(ControlForm form, const QWidget* widget);

// The control's value as the core's control state holds it: an edit's or
// memo's text, a list's item index, an editable list's text, "0"/"1" for
// check boxes, toggles and radio buttons, a date as yyyy-MM-dd.
QString boundValue(const BoundControl& control);

// A value into the control, its change signals blocked (showing a value read
// is not an edit); an edit's up-down moves to the number shown when it lies
// in its range.
void showBoundValue(const BoundControl& control, const QString& value);

// Calls edited when the person changes the control (typing, picking,
// clicking, stepping its up-down); showing a value does not. anyChange: on
// every change of its value that is not a show, the program's own included.
void onBoundEdited(const BoundControl& control, QObject* context, const std::function<void()>& edited,
                   bool anyChange = false);

// The up-down moves to the number its edit shows; a text that is not a
// number in its range leaves it where it is.
void followBuddy(UpDown& upDown);

} // namespace velt
