#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velt {

// Small constructors that give every control its object name at birth, so
// that code and tests can find it by that name.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text);
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text);
QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& text);
QComboBox* makeCombo(QWidget* parent, const QString& name);
QGroupBox* makeGroup(QWidget* parent, const QString& name, const QString& title);
QWidget* makePanel(QWidget* parent, const QString& name);
// A text edit; numeric edits are right-aligned.
QLineEdit* makeEdit(QWidget* parent, const QString& name, const QString& text = QString());
QLineEdit* makeNumericEdit(QWidget* parent, const QString& name, const QString& text = QString());

// One caption a button shows at some time, in its point size.
struct ButtonCaption {
    QString text;
    int pointSize;
};
// Sizes the button for the largest of the captions it shows, so that the
// page does not move when the caption or its font changes.
void reserveCaptionSpace(QAbstractButton* button, std::initializer_list<ButtonCaption> captions);

// A right-aligned row with a "Прочитать" and a "Записать" button.
QHBoxLayout* makeReadWriteRow(QWidget* parent, const QString& readName, const QString& writeName);

// Enables or shows the widget or menu item with this object name under root;
// false when there is none.
bool setControlEnabled(const QObject* root, const QString& name, bool enabled);
bool setControlVisible(const QObject* root, const QString& name, bool visible);
// Enabled state of the widget or menu item with this name (false when absent).
bool controlEnabled(const QObject* root, const QString& name);

// Check state of the check box or checkable menu item with this name.
bool setControlChecked(const QObject* root, const QString& name, bool checked);
bool controlChecked(const QObject* root, const QString& name);

// The descendant of root with this object name and type, or nullptr.
template <class T> T* findControl(const QObject* root, const QString& name)
{
    return root->findChild<T*>(name);
}

} // namespace velt
