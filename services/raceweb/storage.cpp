#include "raceweb/storage.h"

namespace torvex::raceweb {

Result<std::unique_ptr<Storage>> OpenStorage(const std::string& database) {
    return Fail("no storage for " + database + " yet");
}

}  // namespace torvex::raceweb
