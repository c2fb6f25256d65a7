#pragma once

#include "device/PageModel.h"

#include <QByteArray>
#include <QStringList>

namespace velt {

// What the user changed on a page, told apart from what the device holds.
// shown is the page decoded from the image its controls are about to be
// encoded into: a control whose text is the one the stored bytes show was
// not changed, and the field behind it keeps its bytes exactly. So a number
// shown rounded ("98.765" for 98.7654) is never rewritten from its rounded
// text, and only what the user changed is encoded from text. A control the
// image shows nothing for counts as changed.
class PageEdits {
public:
    PageEdits(const ControlState& state, ControlState shown);

    bool changed(const QString& name) const;
    bool anyChanged(const QStringList& names) const;

private:
    const ControlState& state_;
    ControlState shown_;
};

// The stored bits of one field of a channel copied from one image into
// another, exactly as they are (a float is copied bit for bit, a bit field
// keeps the other bits of its bytes). False when the layout lacks the field.
bool copyField(const QByteArray& from, QByteArray& to, DeviceKind kind, const QString& family, const char* name,
               int channel = 1);

} // namespace velt
