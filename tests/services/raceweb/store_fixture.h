#pragma once
// A fresh store of either kind for one test: "sqlite" (a new file in a folder of a new
// temporary folder) or "postgresql" (a new database on the program's
// scratch server; the case is skipped, saying why, where no server can run).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "raceweb/storage.h"

namespace torvex::test {

class StoreTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Another store on this test's database, as another service process would open it.
    std::unique_ptr<raceweb::Storage> OpenAgain();

    std::string folder_;    // a temporary folder of the test's own, removed after it
    std::string database_;  // what OpenStorage takes
    std::unique_ptr<raceweb::Storage> store_;
};

/// "sqlite" and "postgresql", for INSTANTIATE_TEST_SUITE_P.
testing::internal::ParamGenerator<std::string> BothStores();

}  // namespace torvex::test
