/*
 * Builds common widgets under an object name and finds controls again by that name. Each factory
 * creates the widget under its parent, names it through named(), and returns it. The control
 * helpers search root's descendants for a widget, or for a button where checking is involved,
 * before trying a QAction. reserveCaptionSpace measures every caption through the button's style
 * and fixes the button's minimum size to the largest result.
 */
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace velt {

namespace {

// Returning the same pointer lets each factory be a single expression.
template <class T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text)
{
    return named(new QPushButton(text, parent), name);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    return named(new QLabel(text, parent), name);
}

QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& text)
{
    return named(new QCheckBox(text, parent), name);
}

QComboBox* makeCombo(QWidget* parent, const QString& name)
{
    return named(new QComboBox(parent), name);
}

QGroupBox* makeGroup(QWidget* parent, const QString& name, const QString& title)
{
    return named(new QGroupBox(title, parent), name);
}

QWidget* makePanel(QWidget* parent, const QString& name)
{
    return named(new QWidget(parent), name);
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, const QString& text)
{
    return named(new QLineEdit(text, parent), name);
}

QLineEdit* makeNumericEdit(QWidget* parent, const QString& name, const QString& text)
{
    QLineEdit* edit = makeEdit(parent, name, text);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

bool setControlEnabled(const QObject* root, const QString& name, bool enabled)
{
    // findChild searches recursively by default. A widget is tried before an action, so if both
    // carry the name, the widget is the one changed.
    if (auto* widget = root->findChild<QWidget*>(name)) {
        widget->setEnabled(enabled);
        return true;
    }
    if (auto* action = root->findChild<QAction*>(name)) {
        action->setEnabled(enabled);
        return true;
    }
    // The result tells the caller that no control carries this name under root.
    return false;
}

bool setControlVisible(const QObject* root, const QString& name, bool visible)
{
    if (auto* widget = root->findChild<QWidget*>(name)) {
        widget->setVisible(visible);
        return true;
    }
    if (auto* action = root->findChild<QAction*>(name)) {
        action->setVisible(visible);
        return true;
    }
    return false;
}

bool controlEnabled(const QObject* root, const QString& name)
{
    if (const auto* widget = root->findChild<QWidget*>(name)) {
        return widget->isEnabled();
    }
    if (const auto* action = root->findChild<QAction*>(name)) {
        return action->isEnabled();
    }
    // An absent control reads the same as a disabled one.
    return false;
}

bool setControlChecked(const QObject* root, const QString& name, bool checked)
{
    // QAbstractButton covers check boxes, radio buttons and push buttons alike.
    if (auto* button = root->findChild<QAbstractButton*>(name)) {
        button->setChecked(checked);
        return true;
    }
    if (auto* action = root->findChild<QAction*>(name)) {
        action->setChecked(checked);
        return true;
    }
    return false;
}

bool controlChecked(const QObject* root, const QString& name)
{
    if (const auto* button = root->findChild<QAbstractButton*>(name)) {
        return button->isChecked();
    }
    if (const auto* action = root->findChild<QAction*>(name)) {
        return action->isChecked();
    }
    // An absent control reads as unchecked.
    return false;
}

void reserveCaptionSpace(QAbstractButton* button, std::initializer_list<ButtonCaption> captions)
{
    // largest starts as an invalid size, and expandedTo takes the maximum of each dimension over
    // all the captions.
    QSize largest;
    for (const ButtonCaption& caption : captions) {
        QFont font = button->font();
        font.setPointSize(caption.pointSize);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = caption.text;
        // The option's font metrics use the caption's point size, so the style measures the text
        // as it will be drawn.
        option.fontMetrics = QFontMetrics(font);
        // TextShowMnemonic treats "&" as a mnemonic marker rather than as a printed character.
        const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, caption.text);
        // sizeFromContents adds the style's bevel and padding around the text size.
        largest = largest.expandedTo(button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button));
    }
    // A little room either side, so no caption runs up to the button's edges.
    largest.rwidth() += 2 * button->fontMetrics().averageCharWidth();
    // The existing minimum size is only ever enlarged, never reduced.
    button->setMinimumSize(largest.expandedTo(button->minimumSize()));
}

QHBoxLayout* makeReadWriteRow(QWidget* parent, const QString& readName, const QString& writeName)
{
    // The layout has no parent, so the caller must install it or add it to another layout. The
    // leading stretch pushes both buttons to the right.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(makeButton(parent, readName, QStringLiteral("Прочитать")));
    row->addWidget(makeButton(parent, writeName, QStringLiteral("Записать")));
    return row;
}

} // namespace velt
