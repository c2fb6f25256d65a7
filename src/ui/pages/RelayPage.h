#pragma once

#include <QWidget>

namespace velt {

// The "Управление реле" page: relay setpoints with their read and write buttons.
class RelayPage : public QWidget {
    Q_OBJECT
public:
    explicit RelayPage(QWidget* parent);
};

} // namespace velt
