#pragma once

#include <QString>
#include <QStringList>

namespace velt {

enum class MessageIcon { Error, Warning, Information, Question };

// Everything an operation says to a person. The window shows real dialogs and
// controls, the command-line tool prints to stderr and answers from its flags,
// tests record every call. Operations may call it from a worker thread; the
// window's implementation marshals to the window thread.
class Operator {
public:
    virtual ~Operator() = default;

    virtual void showMessage(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // Yes/No question; true means Yes.
    virtual bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A person watches and can act on what is shown (connect a channel,
    // press Cancel), so an operation may wait for them. The command line
    // has nobody there: what would wait for a person fails instead.
    virtual bool attended() const { return false; }

    // ProgressBar1, 0..100.
    virtual void setProgress(int percent) { (void)percent; }
    // Enables or disables the control with this object name.
    virtual void setEnabled(const QString& objectName, bool enabled) { (void)objectName, (void)enabled; }
    // Sets the text of a label, edit, status panel ("StatusBar:N") or the
    // window caption ("TForm1").
    virtual void setText(const QString& objectName, const QString& text) { (void)objectName, (void)text; }
    // Colours a verification result field by its judgement: yellow when the
    // path passed, red when it failed.
    virtual void setJudged(const QString& objectName, bool passed) { (void)objectName, (void)passed; }
    // Sets a button caption in the given point size ("OK, ..." captions use 13).
    virtual void setCaption(const QString& objectName, const QString& text, int pointSize)
    {
        (void)objectName, (void)text, (void)pointSize;
    }
    // Shows or hides a control.
    virtual void setVisible(const QString& objectName, bool visible) { (void)objectName, (void)visible; }
    // Adds a line to a log memo (a procedure's run log).
    virtual void appendLine(const QString& objectName, const QString& line) { (void)objectName, (void)line; }
    // Extends the last line of a log memo by the text.
    virtual void extendLastLine(const QString& objectName, const QString& text) { (void)objectName, (void)text; }
    // A procedure's step list: row (from 0) of the list with this object name
    // drawn waiting (0, no mark), running (1) or done (2).
    virtual void setStepState(const QString& listName, int row, int state)
    {
        (void)listName, (void)row, (void)state;
    }
    // Replaces the rows of a step list, every row waiting.
    virtual void setSteps(const QString& listName, const QStringList& texts) { (void)listName, (void)texts; }
};

// Sequences that several operations send, one name each.

// Which link buttons come back after device work stopped.
enum class LinkButtons {
    All,        // btnConnect, btnConnectKALM and btnSearch
    Calibrator, // btnConnectKALM only (calibrator work)
};

// The progress bar back at 0 and the link buttons usable again.
void linkButtonsBackOn(Operator& op, LinkButtons buttons = LinkButtons::All);

} // namespace velt
