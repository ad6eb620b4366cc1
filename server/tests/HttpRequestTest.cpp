// The request-head parser and the query decoder on byte buffers: what is complete, what needs
// more bytes, and which status each refused head gets.
#include <gtest/gtest.h>

#include "HttpRequest.h"

namespace lbs {
namespace {

// A request head with `fields` header fields in all, the first of them Host.
std::string WithFields(int fields) {
  std::string head = "GET / HTTP/1.1\r\nHost: x\r\n";
  // Starts at 1 because Host is already the first field: 64 adds X-1 to X-63, which makes 64 in
  // all.
  for (int i = 1; i < fields; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
  return head + "\r\n";
}

// The oversized rows with no end of head must be an Error and not Incomplete: a client that never
// finishes would otherwise have the server buffer without limit. A Content-Length of 0 passes
// because no body follows, while a length of 5 gets 413.
TEST(HttpRequestTest, ParsesHeadsAndRefusesWhatTheServerDoesNotServe) {
  struct Case {
    const char* name;
    std::string raw;
    ParseStatus status;
    // Compared only in rows that expect Error; the 0 in the others is never looked at.
    int httpStatus;
  } cases[] = {
      {"plain", "GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Complete, 0},
      {"leading blank line", "\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Complete, 0},
      {"http/1.0 without host", "GET / HTTP/1.0\r\n\r\n", ParseStatus::Complete, 0},
      {"zero content length", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", ParseStatus::Complete, 0},
      {"half a head", "GET / HTTP/1.1\r\nHost: x\r\n", ParseStatus::Incomplete, 0},
      {"half a line", "GET /crossleader", ParseStatus::Incomplete, 0},
      {"missing host", "GET / HTTP/1.1\r\n\r\n", ParseStatus::Error, 400},
      {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", ParseStatus::Error, 400},
      {"no version", "GET /\r\nHost: x\r\n\r\n", ParseStatus::Error, 400},
      {"absolute target", "GET http://x/ HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Error, 400},
      {"space in target", "GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Error, 400},
      {"bad path escape", "GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Error, 400},
      {"cut path escape", "GET /%4 HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Error, 400},
      {"folded header", "GET / HTTP/1.1\r\nHost: x\r\n y\r\n\r\n", ParseStatus::Error, 400},
      {"bare LF in header", "GET / HTTP/1.1\r\nHost: x\nEvil: 1\r\n\r\n", ParseStatus::Error, 400},
      {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", ParseStatus::Error, 400},
      {"body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", ParseStatus::Error, 413},
      {"bad length", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", ParseStatus::Error, 400},
      {"chunked", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", ParseStatus::Error, 411},
      {"http/2", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", ParseStatus::Error, 505},
      {"long target", "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Error, 414},
      {"long target unfinished", "GET /" + std::string(3000, 'a'), ParseStatus::Error, 414},
      {"huge head", "GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", ParseStatus::Error, 431},
      {"huge unfinished head", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), ParseStatus::Error, 431},
      // The header-field limit (64) at its edge: Host and 63 more, then one field past it.
      {"63 header fields", WithFields(63), ParseStatus::Complete, 0},
      {"64 header fields", WithFields(64), ParseStatus::Complete, 0},
      {"65 header fields", WithFields(65), ParseStatus::Error, 431},
  };
  for (const Case& c : cases) {
    // A new request for each row, so that nothing parsed from one head carries over into the next.
    HttpRequest req;
    ParseResult r = ParseHttpRequest(c.raw, req);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status == ParseStatus::Error) {
      EXPECT_EQ(r.httpStatus, c.httpStatus) << c.name << ": " << r.reason;
    }
  }
}

TEST(HttpRequestTest, SplitsPipelinedRequestsAndReadsKeepAlive) {
  std::string two = "GET /one?x=1 HTTP/1.1\r\nHost: h\r\n\r\nGET /two HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
  HttpRequest a, b;
  ParseResult ra = ParseHttpRequest(two, a);
  ASSERT_EQ(ra.status, ParseStatus::Complete);
  EXPECT_EQ(a.path, "/one");
  EXPECT_EQ(a.query, "x=1");
  EXPECT_TRUE(a.keepAlive);
  // consumed counts the first head with its closing blank line, so the rest of the buffer starts
  // right at the second GET. This is how a caller steps through pipelined requests.
  ParseResult rb = ParseHttpRequest(std::string_view(two).substr(ra.consumed), b);
  ASSERT_EQ(rb.status, ParseStatus::Complete);
  EXPECT_EQ(b.path, "/two");
  EXPECT_FALSE(b.keepAlive);
  EXPECT_EQ(ra.consumed + rb.consumed, two.size());

  // HTTP/1.0 closes by default where 1.1 keeps alive, so a 1.0 client has to ask, and may write
  // the value in mixed case.
  HttpRequest c;
  ASSERT_EQ(ParseHttpRequest("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", c).status, ParseStatus::Complete);
  EXPECT_TRUE(c.keepAlive);
  // c still has keepAlive true from the parse before, so this also shows that parsing sets it
  // afresh.
  ASSERT_EQ(ParseHttpRequest("GET / HTTP/1.0\r\n\r\n", c).status, ParseStatus::Complete);
  EXPECT_FALSE(c.keepAlive);
}

TEST(HttpRequestTest, DecodesQueriesAndRoundTripsEncoding) {
  std::vector<QueryParam> params;
  // The text is split before it is decoded: %26 becomes an & inside the first value instead of
  // ending it, and + becomes a space. Of the five pieces between separators the empty one in && is
  // dropped, which leaves four; region with an empty value and flag with no = are both kept.
  ASSERT_TRUE(ParseQuery("name=Ann+%26+Bo&region=&score=-5&&flag", params));
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0].value, "Ann & Bo");
  EXPECT_EQ(params[1].name, "region");
  EXPECT_EQ(params[1].value, "");
  EXPECT_EQ(params[2].value, "-5");
  EXPECT_EQ(params[3].name, "flag");
  // A percent sign needs two hex digits after it, in names as in values: here it has none, one, or
  // a letter that is not hex.
  for (const char* bad : {"name=%", "name=%2", "name=%G1", "na%zme=1"}) EXPECT_FALSE(ParseQuery(bad, params)) << bad;

  std::string encoded;
  const std::string tricky = "a b&c=d+e%f/ö\"";
  PercentEncode(tricky, encoded);
  std::string back;
  ASSERT_TRUE(PercentDecode(encoded, back));
  EXPECT_EQ(back, tricky);
  // Both searches give 1, the place of the escape after the a. A raw space or a + there would stop
  // the first search at 1 and send the second further on.
  EXPECT_EQ(encoded.find_first_of(" &=+%/\""), encoded.find('%'));  // only escapes remain
}

}  // namespace
}  // namespace lbs
