#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velt {

// The About box TfrmAbout: product picture, version line, maker line and
// the link to the user guide installed with the program.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);

    static constexpr const char* kGuideText = "Описание программы (README.md)";
    static constexpr const char* kNoGuideText = "Описание программы не установлено";

    // Points the link at the guide file (userGuidePath() at construction);
    // an empty path turns the link into a plain note that there is none.
    void setUserGuide(const QString& path);
    QUrl guideUrl() const { return guideUrl_; }

    // Opens a URL; the desktop's viewer unless replaced (tests).
    std::function<bool(const QUrl&)> openUrl;

    // Opens the guide and marks the link visited (purple); nothing without a guide.
    void lbYaClick();

    QLabel* Image1;
    QLineEdit* edVersion;
    QLabel* lbInfo;
    QLabel* lbYa;
    QLabel* lbYa2;
    QPushButton* btnOK;

private:
    QUrl guideUrl_;
};

// The product picture drawn for the About box: a DIN-rail converter with its
// display and terminals, on a transparent background.
QPixmap paintProductPicture(int size);

} // namespace velt
