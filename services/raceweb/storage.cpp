/*
 * Turns replay states into the words the stores and replies use and back, and picks the store for
 * a database string by its prefix.
 */
#include "raceweb/storage.h"

#include "raceweb/postgres_storage.h"
#include "raceweb/sqlite_storage.h"

namespace torvex::raceweb {

std::string_view ReplayStateName(ReplayState state) {
    switch (state) {
        case ReplayState::Queued: return "queued";
        case ReplayState::Verified: return "verified";
        case ReplayState::Refused: break;
    }
    // A number outside the enumeration lands here too, so the word is never empty.
    return "refused";
}

ReplayState ReplayStateNamed(std::string_view name) {
    if (name == "queued") return ReplayState::Queued;
    if (name == "verified") return ReplayState::Verified;
    return ReplayState::Refused;
}

Result<std::unique_ptr<Storage>> OpenStorage(const std::string& database, StoreOpening how) {
    if (database.empty()) return Fail("no database given: a file path or a postgresql:// address");
    for (const char* scheme : {"postgresql://", "postgres://"})
        if (database.starts_with(scheme)) return OpenPostgresStorage(database);
    return OpenSqliteStorage(database, how);
}

}  // namespace torvex::raceweb
