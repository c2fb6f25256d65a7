// Settings shared by every widget test: Qt's own texts in Russian and a
// pinned number locale. The application object comes from main.cpp.
#include "ui/Translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        ASSERT_TRUE(velt::installQtRussianTranslation(*QCoreApplication::instance()));
    }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

} // namespace
