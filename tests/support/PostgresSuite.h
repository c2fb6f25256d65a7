#pragma once

#include "support/PostgresCluster.h"

#include <gtest/gtest.h>

namespace velt::test {

// A test suite sharing one throw-away PostgreSQL server (PostgresCluster),
// started before its first case and removed after its last; every case is
// skipped, with the reason, where the server programs are not installed.
// Base is the fixture the suite builds on otherwise.
template <class Base = ::testing::Test> class PostgresSuite : public Base {
protected:
    static void SetUpTestSuite() { cluster = new PostgresCluster; }
    static void TearDownTestSuite()
    {
        delete cluster;
        cluster = nullptr;
    }

    void SetUp() override
    {
        Base::SetUp();
        if (!cluster->installed()) {
            GTEST_SKIP() << cluster->reason().toStdString();
        }
        ASSERT_TRUE(cluster->available()) << cluster->reason().toStdString();
    }

    static inline PostgresCluster* cluster = nullptr;
};

} // namespace velt::test
