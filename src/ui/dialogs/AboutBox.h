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

    static constexpr const char* kGuideText = "Руководство пользователя";
    static constexpr const char* kNoGuideText = "Руководство пользователя не установлено";

    // Points the link at the guide file (userGuidePath() at construction);
    // an empty path turns the link into a plain note that there is none.
    void setUserGuide(const QString& path);
    QUrl guideUrl() const { return guideUrl_; }

    // Opens a URL; the desktop's viewer unless replaced (tests).
    std::function<bool(const QUrl&)> openUrl;
    // Shows a note to the user; a message box unless replaced (tests).
    std::function<void(const QString&)> showNote;

    // Opens the guide with the desktop's viewer ("Справка" and the link).
    // Without a guide, or when no viewer opens it, a note says so and where
    // the file is. True when a viewer took it.
    bool openGuide();

    // Opens the guide and marks the link visited (purple); nothing without a guide.
    void openMakerSite();

    QLabel* Image1;
    QLineEdit* edVersion;
    QLabel* lbInfo;
    QLabel* lbYa;
    QLabel* lbYa2;
    QPushButton* btnOK;

private:
    QUrl guideUrl_;
    QString guidePath_;
};

// The product picture drawn for the About box: a DIN-rail converter with its
// display and terminals, on a transparent background.
QPixmap paintProductPicture(int size);

} // namespace velt
