#pragma once

#include "support/ScriptedOperator.h"
#include "ui/MainWindow.h"
#include "ui/widgets/Widgets.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace velt::test {

// A main window on a settings file of the test's own, with every message
// and question going to a scripted operator.
class WindowFixture : public ::testing::Test {
protected:
    // Two extra device paths make the port list known whatever ports the machine has.
    static constexpr const char* kPortA = "/dev/ttyVELTA";
    static constexpr const char* kPortB = "/dev/ttyVELTB";

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settingsPath_ = dir_.filePath(QStringLiteral("VELT_ORN.ini"));
        writeSettings("[Connection]\r\nPort=/dev/ttyVELTA\r\nExtraPorts=/dev/ttyVELTA;/dev/ttyVELTB\r\n");
    }

    void writeSettings(const QByteArray& contents)
    {
        QFile file(settingsPath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    // Opens the window with these arguments before "--settings FILE".
    MainWindow& open(const QStringList& arguments = {})
    {
        QStringList args{QStringLiteral("velt-orn")};
        args << arguments << QStringLiteral("--settings") << settingsPath_;
        window_ = std::make_unique<MainWindow>(startOptionsFromArgs(args), &op_);
        return *window_;
    }

    // Destroys the window (it writes the settings file as it goes).
    void closeWindow() { window_.reset(); }

    template <class T> T* find(const char* name) const
    {
        T* control = findControl<T>(window_.get(), QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QTemporaryDir dir_;
    QString settingsPath_;
    ScriptedOperator op_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace velt::test
