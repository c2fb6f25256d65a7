#pragma once

#include "shell/DeviceKind.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

// The state of a page's controls keyed by object name: the text of an edit
// or memo, the item index of a combo box, "0"/"1" for check boxes, radio and
// speed buttons, the date as YYYY-MM-DD. Names keep the order they were
// first set in (the order of the field table).
class ControlState {
public:
    void set(const QString& name, const QString& value);
    std::optional<QString> value(const QString& name) const;
    QString text(const QString& name) const { return value(name).value_or(QString()); }
    bool contains(const QString& name) const { return values_.contains(name); }
    const QStringList& names() const { return names_; }
    // Takes every control of another state (later values win).
    void merge(const ControlState& other);

private:
    QStringList names_;
    QHash<QString, QString> values_;
};

// A number as the pages show it: general format with the given significant
// digits, the locale's decimal separator.
QString formatGeneral(double value, int digits);

// Every field of the kind's table that a control shows, decoded into the
// state with the display rules, in table order.
void decodeFields(const QByteArray& image, DeviceKind kind, const QString& family, ControlState& state);

} // namespace velt
