#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace velt {

// The object names of every control that shows what was read from a device
// or measured on it: the fields of every memory layout, the controls of every
// memory and coefficient page on every kind, the header with its notes.
QSet<QString> deviceValueControls();

// What the window showed before anything was read from a device: taken once
// after start-up from the controls that show device data, and put back when
// the session forgets the device, so no value of one device stays on a page
// once another is connected.
class UnreadState {
public:
    // Takes the state of every control under root whose object name is one
    // of names or begins with one of prefixes.
    void capture(QWidget* root, const QSet<QString>& names, const QStringList& prefixes);
    // Puts every captured control back as it was (without change signals).
    void restore() const;
    qsizetype size() const { return saved_.size(); }

private:
    struct Saved {
        QPointer<QWidget> widget;
        QString text;
        QString style; // a judged result field's colours
        int index = -1;
        bool checked = false;
        QDate date;
        QDate minimumDate;
        QDate maximumDate;
    };
    QList<Saved> saved_;
};

} // namespace velt
