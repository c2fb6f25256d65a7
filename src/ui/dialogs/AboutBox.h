#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velt {

// The About box TfrmAbout: product picture, version line, maker line and
// the product site link.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);

    static constexpr const char* kVersionText = "Версия 1.7.6";
    static QUrl siteUrl();

    // Opens the site; the system's default browser unless replaced (tests).
    std::function<bool(const QUrl&)> openUrl;

    // Opens the site and marks the link visited (purple).
    void lbYaClick();

    QLabel* Image1;
    QLineEdit* edVersion;
    QLabel* lbInfo;
    QLabel* lbYa;
    QLabel* lbYa2;
    QPushButton* btnOK;
};

// The product picture drawn for the About box: a DIN-rail converter with its
// display and terminals, on a transparent background.
QPixmap paintProductPicture(int size);

} // namespace velt
