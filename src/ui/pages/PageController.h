#pragma once

#include "device/MemoryPages.h"
#include "ui/binding/PageBinding.h"
#include "ui/services/PageServices.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;

namespace velt {

// What a page's operations say: the captions of its message boxes and the
// texts its buttons and messages show on success.
struct PageTexts {
    QString readCaption;  // "Чтение параметров", ...
    QString writeCaption; // "Запись параметров", ...
    QString readSuccess = QStringLiteral("OK, прочитано!");
    QString readMessage; // the message box text of a read, when not the button's
    QString writeSuccess = QStringLiteral("OK, записано!");
};

// What is a page's own, beside the read and write every page has.
struct PageHooks {
    // The controls whose change marks the page unsaved (a control's name, or
    // the name of the up-down beside an edit), while its write is enabled.
    QStringList marking;
    // The page's unsaved-change mark.
    std::function<void(bool marked)> setMark;
    // What the bound list cannot collect or show (the relay table's glyphs).
    std::function<void(ControlState& state)> collectOwn;
    std::function<void(const ControlState& state)> showOwn;
    // Every bound control marks the page (in place of the list above).
    bool markEveryControl = false;
    // Any change of a marking control's value that is not a show marks, the
    // program's own included (the parameter pages); else only a person's.
    bool markOnAnyChange = false;
    // On the window thread after a successful read (reported: its success is
    // reported, see reportSuccess) and after a write, with what the page read
    // or what its write left.
    std::function<void(const ParamTarget& target, const ControlState& state, bool reported)> afterRead;
    std::function<void(const ParamTarget& target, const ControlState& state, bool written)> afterWrite;
    // On the worker after the transfer: whether its success is reported
    // (null: always). A procedure's own transfers report nothing.
    std::function<bool()> reportSuccess;
    // A failed read gives the write buttons back as they were (else it disables them).
    bool failedReadKeepsWrites = false;
    // The read button's caption on success, when it is not a fixed text.
    std::function<QString()> readSuccessText;
    // Takes a button's transfer over in the page's own way (true) instead of
    // the operation framing (the manual correction while readings run).
    std::function<bool(bool write, const ParamTarget& target)> takeOver;
};

// The read and the write of one page of the window over the operation
// framing, from the core's definition of the page: its controls are bound
// to their widgets once per device and target, collected into the control
// state the page's write checks and encodes, and shown from the state its
// read decodes. Buttons without a target read and write the untargeted page.
class PageController : public QObject {
    Q_OBJECT
public:
    PageController(PageServices& services, const PageDefinition& page, QWidget* root, PageTexts texts,
                   PageHooks hooks);

    // The page's read and write buttons for a target; connectClicks false
    // when the page itself decides which target a click serves.
    void addButtons(QAbstractButton* read, QAbstractButton* write, const ParamTarget& target = {},
                    bool connectClicks = true);

    void read(const ParamTarget& target = {});
    void write(const ParamTarget& target = {});

    // The page's controls on the connected device for a target, bound on first
    // use and again when the device kind or family changes.
    const PageBinding& binding(const ParamTarget& target = {});
    // Binds every target of the page anew for the connected device (the
    // window has just been shaped for its kind).
    void rebind();

    QAbstractButton* readButton(const ParamTarget& target = {}) const;
    QAbstractButton* writeButton(const ParamTarget& target = {}) const;

    // What a whole-memory read decoded shown in the page's controls; every
    // up-down follows its edit and the mark goes.
    void showRead(const ControlState& state);

    const PageDefinition& definition() const { return page_; }
    // The widget whose children the page's controls are.
    QWidget* root() const { return root_; }
    bool marked() const { return marked_; }
    void setMarked(bool marked);

private:
    struct Buttons {
        QPointer<QAbstractButton> read;
        QPointer<QAbstractButton> write;
    };
    QString bindingKey(const ParamTarget& target) const;
    bool writeEnabled() const;

    PageServices& services_;
    const PageDefinition& page_;
    QWidget* root_;
    PageTexts texts_;
    PageHooks hooks_;
    QHash<QString, Buttons> buttons_; // by target
    QHash<QString, PageBinding> bindings_;
    // Owns the marking connections of the current bindings.
    std::unique_ptr<QObject> markingContext_;
    QString boundDevice_;
    bool marked_ = false;
};

} // namespace velt
