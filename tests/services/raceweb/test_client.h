#pragma once
// A blocking HTTP client for the service's tests (libcurl easy), and the test's own clock.

#include <cstdint>
#include <string>
#include <vector>

namespace torvex::raceweb {

struct HttpReply {
    long status = 0;  ///< 0 when the request failed
    std::string body;
    std::string contentType;
    std::vector<std::string> headers;  ///< every response header line
    std::string error;                 ///< curl's message when the request failed

    /// The value of response header `name` (case-insensitive), or empty.
    std::string Header(const std::string& name) const;
};

/// What came back on one raw TCP connection.
struct RawReply {
    std::string bytes;
    bool closed = false;  ///< the server closed it (else it was still open after the wait)
    /// How many replies' status lines are in `bytes`.
    int StatusLines() const;
};

/// Sends `bytes` as they are to 127.0.0.1:`port` and reads until the server closes the
/// connection or `waitS` seconds pass without a byte.
RawReply RawExchange(uint16_t port, const std::string& bytes, double waitS = 2);

/// `method` to `url` with `headers` ("Name: value"); a POST sends `body` as a form.
/// Gives up after `timeoutS` seconds.
HttpReply Fetch(const std::string& method, const std::string& url, const std::string& body = "",
                const std::vector<std::string>& headers = {}, long timeoutS = 30);

}  // namespace torvex::raceweb
