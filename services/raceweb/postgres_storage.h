#pragma once
// The race web store on PostgreSQL, for several service processes on one database. Each call
// takes a connection of a small pool (one per thread at a time) and runs one transaction;
// lap reports and challenge changes queue on one advisory lock, so the record and the order
// of equal laps hold across processes. A broken connection is replaced once per call.

#include <memory>
#include <string>

#include "raceweb/storage.h"

namespace torvex::raceweb {

/// Connects to `address` ("postgresql://..."), creating the tables when missing.
Result<std::unique_ptr<Storage>> OpenPostgresStorage(const std::string& address);

/// `address` with its password, if any, replaced by "***": the form errors show.
std::string MaskPassword(const std::string& address);

}  // namespace torvex::raceweb
