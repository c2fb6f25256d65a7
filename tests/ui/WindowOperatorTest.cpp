/*
 * Builds a factory-mode window that uses its own dialogs on a temporary settings file, then drives
 * it through its Operator, mostly from worker threads. onWorker runs a batch of calls on a QThread
 * while the test thread spins an event loop, so calls the window must serve are still handled.
 * answerNextBox arms a polling timer before a box appears; it records what the modal message box
 * showed and presses the requested button. Further tests check that progress reports never block a
 * worker, how line ends and box width come out, how the About box opens the guide, and that the
 * secondary windows exist from the start.
 */
#include "ui/MainWindow.h"
#include "shell/AppVersion.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/widgets/StatusPanels.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace velt::test {
namespace {

// A window with its own dialogs (no scripted operator).
class WindowOperatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString path = dir_.filePath(QStringLiteral("VELT_ORN.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Connection]\r\nExtraPorts=/dev/ttyVELTA\r\n");
        file.close();
        // No operator is passed, so the window answers messages and questions with real message
        // boxes; "/mxa" puts it in factory mode.
        window_ = std::make_unique<MainWindow>(startOptionsFromArgs(
            {QStringLiteral("velt-orn"), QStringLiteral("/mxa"), QStringLiteral("--settings"), path}));
    }

    // Runs the calls on a worker thread while this (the window) thread keeps serving them.
    void onWorker(const std::function<void()>& calls)
    {
        // The calls run on a new thread, while everything in the test body stays on the window
        // thread.
        QThread* worker = QThread::create(calls);
        // The spy is attached before start so a thread that finishes at once still gets counted.
        QSignalSpy done(worker, &QThread::finished);
        worker->start();
        // QSignalSpy::wait runs an event loop, which lets the window thread serve the worker's
        // calls; without it a call waiting for the window would hang until the 10 s limit.
        ASSERT_TRUE(done.wait(10000));
        // finished is emitted before the thread has fully ended, so the thread is joined before it
        // is deleted.
        worker->wait();
        delete worker;
    }

    // Answers the next message box by pressing the button with this text,
    // remembering what the box showed.
    struct SeenBox {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        int width = 0;
        QFont font;
    };
    void answerNextBox(const QString& buttonText, SeenBox* seen)
    {
        // The timer is a child of the window, so if no box ever appears it is destroyed along with
        // the window.
        auto* poll = new QTimer(window_.get());
        QObject::connect(poll, &QTimer::timeout, [poll, buttonText, seen] {
            // A box shown with exec becomes the active modal widget; until then each tick returns
            // without doing anything.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            // Stopping first means a later tick cannot handle the same box twice before
            // deleteLater takes effect.
            poll->stop();
            poll->deleteLater();
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->width = box->width();
            seen->font = box->font();
            for (QAbstractButton* button : box->buttons()) {
                // Ampersands for keyboard accelerators are removed so texts compare as the user
                // reads them.
                seen->buttons.append(button->text().remove(u'&'));
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove(u'&') == buttonText) {
                    button->click();
                    return;
                }
            }
            // With no matching button the box is rejected so the test goes on, and the caller's
            // assertion fails instead of hanging.
            box->reject();
        });
        // Polling every 10 ms starts now, before the box exists, so the caller may open the box
        // right after this returns.
        poll->start(10);
    }

    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowOperatorTest, WorkerCallsReachTheWindowControls)
{
    Operator& op = window_->op();
    onWorker([&] {
        // "StatusBar:2" names status panel 2, as the check below shows.
        op.setText(QStringLiteral("StatusBar:2"), QStringLiteral("ABCD6.3"));
        // The window's object name is "TForm1", so this call sets the window title.
        op.setText(QStringLiteral("TForm1"),
                   QStringLiteral("Программа настройки  ВЕЛТ 5160, ОРН 310 [Связь установлена]"));
        op.setText(QStringLiteral("lbSearchCurrentPort"), QStringLiteral("Порт:  SIM1"));
        op.setText(QStringLiteral("edSetPriborType"), QStringLiteral("ВЕЛТ 5160 Т12-4"));
        // The third argument is a point size: the button's font must become 13 pt.
        op.setCaption(QStringLiteral("btnConnect"), QStringLiteral("OK, установлена!"), 13);
        op.setEnabled(QStringLiteral("btnSearch"), false);
        // A menu action is addressed by its name just like a widget, and controlEnabled reads it
        // back.
        op.setEnabled(QStringLiteral("mnuEEPROMRead"), false);
        op.setVisible(QStringLiteral("gbSearch"), true);
        op.setProgress(42);
    });
    MainWindow& w = *window_;
    EXPECT_EQ(w.statusPanels()->panelText(2), QStringLiteral("ABCD6.3"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Программа настройки  ВЕЛТ 5160, ОРН 310 [Связь установлена]"));
    EXPECT_EQ(findControl<QLabel>(&w, QStringLiteral("lbSearchCurrentPort"))->text(), QStringLiteral("Порт:  SIM1"));
    EXPECT_EQ(findControl<QLineEdit>(&w, QStringLiteral("edSetPriborType"))->text(), QStringLiteral("ВЕЛТ 5160 Т12-4"));
    auto* connect = findControl<QAbstractButton>(&w, QStringLiteral("btnConnect"));
    EXPECT_EQ(connect->text(), QStringLiteral("OK, установлена!"));
    EXPECT_EQ(connect->font().pointSize(), 13);
    EXPECT_FALSE(controlEnabled(&w, QStringLiteral("btnSearch")));
    EXPECT_FALSE(controlEnabled(&w, QStringLiteral("mnuEEPROMRead")));
    EXPECT_FALSE(findControl<QGroupBox>(&w, QStringLiteral("gbSearch"))->isHidden());
    EXPECT_EQ(findControl<QProgressBar>(&w, QStringLiteral("ProgressBar1"))->value(), 42);
}

// Progress from the worker does not wait for the window: a worker reporting
// while the window thread is busy goes on, and the bar ends at the last value.
TEST_F(WindowOperatorTest, ProgressFromTheWorkerDoesNotWaitForTheWindow)
{
    MainWindow& w = *window_;
    auto* bar = findControl<QProgressBar>(&w, QStringLiteral("ProgressBar1"));
    std::atomic<bool> reported{false};
    // The worker reports 101 values while the window thread spins no events at all.
    QThread* worker = QThread::create([&w, &reported] {
        for (int percent = 0; percent <= 100; ++percent) {
            w.windowOperator().setProgress(percent);
        }
        reported = true;
    });
    worker->start();
    // The window thread serves no events until the worker is through; a
    // progress call that waited for the window would never return.
    const bool finished = worker->wait(10000);
    // Worker finishing within the limit shows setProgress returned without waiting on the window.
    EXPECT_TRUE(finished);
    EXPECT_TRUE(reported);
    // The queued updates are delivered only now; the bar must end at the last value, 100.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 100);
    // If the join timed out, the loop serves events until a worker blocked on the window is
    // released, because a running QThread must not be deleted.
    while (!worker->wait(10)) {
        QCoreApplication::processEvents(); // a stuck worker is let go before it is destroyed
    }
    delete worker;
}

TEST_F(WindowOperatorTest, QuestionsFromTheWorkerUseRussianButtons)
{
    Operator& op = window_->op();
    SeenBox seen;
    bool answer = false;
    // The answer is armed before the worker starts so the timer is already polling when the box
    // opens.
    answerNextBox(QStringLiteral("Да"), &seen);
    onWorker([&] {
        answer = op.askYesNo(QStringLiteral("Первая строка.\r\nОстановить измерение?"), QStringLiteral("Внимание"),
                             MessageIcon::Warning);
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(seen.title, QStringLiteral("Внимание"));
    // "\r\n" turns into a single "\n".
    EXPECT_EQ(seen.text, QStringLiteral("Первая строка.\nОстановить измерение?"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    // On failure the message lists the buttons that were found.
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Да"))) << seen.buttons.join(u',').toStdString();
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Нет")));

    SeenBox second;
    answerNextBox(QStringLiteral("Нет"), &second);
    // Here the question is asked on the window thread itself; the box's own modal loop still runs
    // the poll timer that answers it.
    EXPECT_FALSE(op.askYesNo(QStringLiteral("Ещё?"), QStringLiteral("Вопрос"), MessageIcon::Question));
    EXPECT_EQ(second.icon, QMessageBox::Question);
}

TEST_F(WindowOperatorTest, MessagesShowCaptionAndIcon)
{
    Operator& op = window_->op();
    SeenBox seen;
    answerNextBox(QStringLiteral("OK"), &seen);
    onWorker([&] {
        op.showMessage(QStringLiteral("Прибор не ответил."), QStringLiteral("Проверка связи"), MessageIcon::Error);
    });
    EXPECT_EQ(seen.title, QStringLiteral("Проверка связи"));
    EXPECT_EQ(seen.text, QStringLiteral("Прибор не ответил."));
    // MessageIcon::Error maps to QMessageBox::Critical.
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // A plain message offers exactly one button.
    EXPECT_EQ(seen.buttons.size(), 1);
}

// A short text under a long caption: the box is wide enough for the whole
// caption in the title bar's bold face beside the frame's buttons. Line
// ends either way round ("\r\n", "\n\r") make one line break each.
TEST_F(WindowOperatorTest, BoxesShowTheirWholeCaptionAndOneBreakPerLineEnd)
{
    Operator& op = window_->op();
    const QString caption = QStringLiteral("Загрузка памяти прибора из файла");
    SeenBox seen;
    answerNextBox(QStringLiteral("OK"), &seen);
    onWorker([&] {
        op.showMessage(QStringLiteral("Класс точности 0.1\r\nКанал измерения: Прибор успешно прошёл поверку\n\r"
                                      "Канал преобразования режима 4-20 мА: Прибор не прошёл поверку\n\r"),
                       caption, MessageIcon::Information);
    });
    // Both "\r\n" and "\n\r" each become one "\n", including the trailing one.
    EXPECT_EQ(seen.text, QStringLiteral("Класс точности 0.1\nКанал измерения: Прибор успешно прошёл поверку\n"
                                        "Канал преобразования режима 4-20 мА: Прибор не прошёл поверку\n"));

    SeenBox narrow;
    answerNextBox(QStringLiteral("OK"), &narrow);
    onWorker([&] { op.showMessage(QStringLiteral("Готово."), caption, MessageIcon::Information); });
    QFont bold = narrow.font;
    bold.setBold(true);
    // The caption is measured in a bold copy of the box's font; the box must be at least 100 px
    // wider than that, leaving room for the frame's buttons.
    EXPECT_GE(narrow.width, QFontMetrics(bold).horizontalAdvance(caption) + 100);
}

TEST_F(WindowOperatorTest, AboutBoxShowsTheProductAndOpensTheGuide)
{
    AboutBox* about = window_->aboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->objectName(), QStringLiteral("TfrmAbout"));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about->edVersion->text(), QStringLiteral("Версия ") + applicationVersion());
    EXPECT_TRUE(about->edVersion->isReadOnly());
    EXPECT_FALSE(about->lbInfo->text().isEmpty());
    EXPECT_TRUE(about->lbInfo->font().bold());
    EXPECT_TRUE(about->lbYa2->text().isEmpty());
    EXPECT_TRUE(about->btnOK->isDefault());
    EXPECT_FALSE(about->Image1->pixmap().isNull());

    QList<QUrl> opened;
    // Replacing openUrl stops a real viewer from starting; returning true reports that the guide
    // was opened.
    about->openUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    // The guide is opened as a local file with the desktop's viewer.
    const QString guide = dir_.filePath(QStringLiteral("guide.html"));
    // The path lies in the temporary directory and the test never writes that file.
    about->setUserGuide(guide);
    EXPECT_EQ(about->lbYa->text(), QString::fromUtf8(AboutBox::kGuideText));
    // The link starts blue and turns 128,0,128 after a click.
    EXPECT_EQ(about->lbYa->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(about->lbYa->font().underline());
    QTest::mouseClick(about->lbYa, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().isLocalFile());
    EXPECT_EQ(opened.first().toLocalFile(), guide);
    EXPECT_EQ(about->lbYa->palette().color(QPalette::WindowText), QColor(128, 0, 128));

    // "Справка" opens the same guide; when no viewer takes it, a note says
    // where the file is.
    QStringList notes;
    about->showNote = [&](const QString& text) { notes.append(text); };
    findControl<QAction>(window_.get(), QStringLiteral("mnuGuide"))->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().toLocalFile(), guide);
    EXPECT_TRUE(notes.isEmpty());
    // Returning false makes the menu item report through showNote, and the note must contain the
    // guide's path.
    about->openUrl = [&](const QUrl& url) {
        opened.append(url);
        return false;
    };
    findControl<QAction>(window_.get(), QStringLiteral("mnuGuide"))->trigger();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().contains(guide)) << notes.first().toStdString();

    // Without a guide the label says so and a click opens nothing; the menu
    // item says the guide is not installed.
    about->setUserGuide(QString());
    EXPECT_EQ(about->lbYa->text(), QString::fromUtf8(AboutBox::kNoGuideText));
    EXPECT_FALSE(about->lbYa->font().underline());
    QTest::mouseClick(about->lbYa, Qt::LeftButton);
    // The count stays at 3 from the previous menu call, which shows the click with no guide opened
    // nothing.
    EXPECT_EQ(opened.size(), 3);
    findControl<QAction>(window_.get(), QStringLiteral("mnuGuide"))->trigger();
    EXPECT_EQ(opened.size(), 3);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes.last().contains(QStringLiteral("не установлено"))) << notes.last().toStdString();

    // "О программе" shows it modally; "OK" closes it.
    QTimer::singleShot(50, about, [about] {
        EXPECT_EQ(QApplication::activeModalWidget(), about);
        about->btnOK->click();
    });
    findControl<QAction>(window_.get(), QStringLiteral("N2"))->trigger();
    // After OK the modal call has returned and the box is hidden again.
    EXPECT_FALSE(about->isVisible());
}

TEST_F(WindowOperatorTest, OtherWindowsAreCreatedWithTheMainWindow)
{
    // Each of these windows is a child of the main window, is its own top-level window and is
    // still hidden.
    for (const char* name : {"TForm4", "TfrmParam", "TfrmAbout", "TfrmFileSettings"}) {
        QWidget* other = window_->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(other, nullptr) << name;
        EXPECT_TRUE(other->isWindow()) << name;
        EXPECT_FALSE(other->isVisible()) << name;
    }
    // Right after creation the title has no connection status suffix.
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Программа настройки  ВЕЛТ 5160, ОРН 310"));
    EXPECT_EQ(window_->objectName(), QStringLiteral("TForm1"));
}

} // namespace
} // namespace velt::test
