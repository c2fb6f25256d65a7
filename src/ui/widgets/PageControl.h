#pragma once

#include <QTabWidget>
#include <functional>

namespace velt {

// A tab widget whose page changes made by the user (mouse, keyboard, wheel)
// first ask a guard; a refused change leaves the current page as it is.
// Changes made by code are not guarded.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(const QString& objectName, QWidget* parent = nullptr);

    // Called before a user-initiated change; returns false to refuse it.
    std::function<bool()> changing;

    // Adds a page widget with an object name and caption.
    QWidget* addPage(const QString& objectName, const QString& caption);
    // Index of the page with this object name, or -1.
    int indexOfPage(const QString& objectName) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool mayChange() const { return !changing || changing(); }
    friend class GuardedTabBar;
};

} // namespace velt
