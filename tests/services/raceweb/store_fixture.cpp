#include "services/raceweb/store_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "support/scratch_postgres.h"

namespace torvex::test {

void StoreTest::SetUp() {
    char name[] = "/tmp/torvex-store-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    if (GetParam() == "postgresql") {
        if (std::optional<std::string> why = PostgresUnavailable()) GTEST_SKIP() << *why;
        Result<ScratchPostgres*> server = ScratchPostgres::Shared();
        ASSERT_TRUE(server) << server.error();
        Result<std::string> address = (*server)->CreateDatabase();
        ASSERT_TRUE(address) << address.error();
        database_ = *address;
    } else {
        std::filesystem::create_directories(folder_ + "/data");
        database_ = folder_ + "/data/raceweb.db";
    }
    store_ = OpenAgain();
    ASSERT_NE(store_, nullptr);
}

void StoreTest::TearDown() {
    store_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::unique_ptr<raceweb::Storage> StoreTest::OpenAgain() {
    Result<std::unique_ptr<raceweb::Storage>> store = raceweb::OpenStorage(database_);
    if (!store) {
        ADD_FAILURE() << store.error();
        return nullptr;
    }
    return std::move(*store);
}

testing::internal::ParamGenerator<std::string> BothStores() {
    return testing::Values(std::string("sqlite"), std::string("postgresql"));
}

}  // namespace torvex::test
