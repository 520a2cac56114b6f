// The heads the service refuses before any route: smuggling framings and odd lengths.

#include <gtest/gtest.h>

#include "raceweb/request_head.h"

namespace torvex::raceweb {
namespace {

// Each row is judged on its own, as a head with no connection behind it. The refusals fall in two
// kinds: 400 when the framing is ambiguous or the length is not plain digits, and 413 when the
// length is a proper number but too large.
TEST(RequestHead, FramingThatCouldHideARequestAndLengthsThatAreNoNumberAreRefused) {
    struct Case {
        const char* what;
        const char* fields;  ///< the header lines after the request line
        int status;          ///< 0: taken
    } cases[] = {
        {"a plain length", "Content-Length: 12\r\n", 0},
        {"zero with leading zeros", "Content-Length: 000\r\n", 0},
        {"chunked alone", "Transfer-Encoding: chunked\r\n", 0},
        {"no body at all", "Host: x\r\n", 0},
        {"names in any case", "content-length: 5\r\nHOST: x\r\n", 0},
        {"chunked and a length", "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n", 400},
        {"a length and then chunked", "content-length: 4\r\ntransfer-encoding: chunked\r\n", 400},
        {"two different lengths", "Content-Length: 3\r\nContent-Length: 5\r\n", 400},
        {"the same length twice", "Content-Length: 3\r\nContent-Length: 3\r\n", 400},
        {"a space before the colon", "Transfer-Encoding : chunked\r\n", 400},
        {"a tab inside a name", "Content\tLength: 3\r\n", 400},
        {"a folded line", "Host: x\r\n  y\r\n", 400},
        {"a line without a colon", "Host x\r\n", 400},
        {"a negative length", "Content-Length: -5\r\n", 400},
        {"a hexadecimal length", "Content-Length: 0x10\r\n", 400},
        {"a signed length", "Content-Length: +5\r\n", 400},
        {"a list of lengths", "Content-Length: 0, 30\r\n", 400},
        {"an empty length", "Content-Length: \r\n", 400},
        {"10^23", "Content-Length: 100000000000000000000000\r\n", 413},
        {"one byte over the body limit", "Content-Length: 4097\r\n", 413},
    };
    for (const Case& c : cases) {
        // Each field line brings its own line ending, so the one added here makes the empty line
        // that ends the head.
        const std::string head = std::string("POST /api/challenge HTTP/1.1\r\n") + c.fields + "\r\n";
        // The limit is 4096, so 4097 is the first length refused. 10^23 doesn't fit in 64 bits and
        // must still come out as too large, not wrap round to a small number.
        const std::optional<HeadRefusal> refusal = JudgeRequestHead(head, 4096);
        // No refusal is read as 0, the table's mark for a head that is taken.
        EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.what;
        if (refusal) {
            EXPECT_FALSE(refusal->why.empty()) << c.what;
        }
    }
}

// A line cut short must not fail, since refused heads are logged too: parts that are absent come
// back as empty strings.
TEST(RequestHead, TheRequestLineGivesTheLogItsMethodAndPath) {
    EXPECT_EQ(RequestLine("GET /ip HTTP/1.1\r\nHost: x\r\n"), std::make_pair(std::string("GET"), std::string("/ip")));
    EXPECT_EQ(RequestLine("GET"), std::make_pair(std::string("GET"), std::string()));
    EXPECT_EQ(RequestLine(""), std::make_pair(std::string(), std::string()));
}

}  // namespace
}  // namespace torvex::raceweb
