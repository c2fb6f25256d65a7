#include "ui/widgets/PageControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

namespace velt {

// The tab bar lets a click, key or wheel turn reach the page change only
// when the owner's guard allows it.
class GuardedTabBar : public QTabBar {
public:
    explicit GuardedTabBar(PageControl* owner) : QTabBar(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const int target = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && target >= 0 && target != currentIndex() && !owner_->mayChange()) {
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Only the arrow keys, Home and End move between tabs; other keys
        // change nothing and ask nothing.
        static const QList<int> kMovingKeys{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                            Qt::Key_Down, Qt::Key_Home,  Qt::Key_End};
        if (kMovingKeys.contains(event->key()) && !owner_->mayChange()) {
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        if (!owner_->mayChange()) {
            event->accept();
            return;
        }
        QTabBar::wheelEvent(event);
    }

private:
    PageControl* owner_;
};

PageControl::PageControl(const QString& objectName, QWidget* parent) : QTabWidget(parent)
{
    setObjectName(objectName);
    setTabBar(new GuardedTabBar(this));
}

QWidget* PageControl::addPage(const QString& objectName, const QString& caption)
{
    auto* page = new QWidget(this);
    page->setObjectName(objectName);
    addTab(page, caption);
    return page;
}

int PageControl::indexOfPage(const QString& objectName) const
{
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->objectName() == objectName) {
            return i;
        }
    }
    return -1;
}

void PageControl::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab and Ctrl+PgUp/PgDown switch pages here.
    const bool switching = (event->modifiers() & Qt::ControlModifier) &&
                           (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
                            event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown);
    if (switching && !mayChange()) {
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

} // namespace velt
