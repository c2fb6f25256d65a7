#pragma once

#include <QWidget>

namespace velt {

// The charts window TForm4 ("Графики") of the live readings; its plot comes
// with the readings feature.
class ChartsWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartsWindow(QWidget* owner);
};

} // namespace velt
