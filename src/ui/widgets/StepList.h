#pragma once

#include <QListWidget>
#include <QStringList>

namespace velt {

// A procedure's step list: one row per step, each drawn with its state as a
// small mark left of the text (waiting: none, running: an arrow, done: a
// tick) and the text 30 pixels from the left edge.
class StepList : public QListWidget {
    Q_OBJECT
public:
    enum State { Waiting = 0, Running = 1, Done = 2 };

    StepList(const QString& objectName, QWidget* parent);

    // Replaces the rows, every one waiting.
    void setSteps(const QStringList& texts);
    void setStepState(int row, int state);
    int stepState(int row) const;
    // Every row back to waiting.
    void resetStates();

    // Left edge of the text and the size of the mark, in pixels.
    static constexpr int kTextIndent = 30;
    static constexpr int kMarkSize = 14;
};

} // namespace velt
