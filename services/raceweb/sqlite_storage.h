#pragma once
// The race web store in one SQLite file: WAL, every commit synced to disk. Writes queue on
// one connection (SQLite writes one transaction at a time anyway); reads run on pooled
// connections beside them. Other processes on the same file (the administration commands
// while the service runs) wait for each other up to a busy timeout.

#include <memory>
#include <string>

#include "raceweb/storage.h"

namespace torvex::raceweb {

/// Opens the store at `path`, creating the file and its tables when missing and `how` allows;
/// its folder must exist.
Result<std::unique_ptr<Storage>> OpenSqliteStorage(const std::string& path, StoreOpening how);

}  // namespace torvex::raceweb
