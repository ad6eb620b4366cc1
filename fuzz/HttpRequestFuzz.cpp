// Fuzzes the leaderboard server's request parser: the first byte picks tight or usual limits,
// the rest is what a client sent. A complete head is within the limits and inside the buffer,
// and parses the same with more bytes after it (a pipelined request); an incomplete one is
// still within the head limit; an error carries a 4xx/5xx status and a reason. The query of a
// complete request decodes, or is refused, without reading outside it, and a decoded value
// survives encoding and decoding again.
#include "FuzzSupport.h"

#include "HttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  lbs::ParseLimits limits;
  if (data[0] & 1) {
    limits.maxHeadBytes = 64 + data[0];
    limits.maxTargetBytes = 16 + (data[0] >> 2);
    limits.maxHeaders = data[0] >> 5;
  }
  const std::string_view buf(reinterpret_cast<const char*>(data + 1), size - 1);
  lbs::HttpRequest req;
  const lbs::ParseResult r = lbs::ParseHttpRequest(buf, req, limits);
  switch (r.status) {
    case lbs::ParseStatus::Complete: {
      LB_FUZZ_CHECK(r.consumed > 0 && r.consumed <= buf.size() && r.consumed <= limits.maxHeadBytes);
      LB_FUZZ_CHECK(req.target.size() <= limits.maxTargetBytes);
      LB_FUZZ_CHECK(!req.method.empty());
      std::string more(buf);
      more += "GET / HTTP/1.1\r\n";
      lbs::HttpRequest again;
      const lbs::ParseResult r2 = lbs::ParseHttpRequest(more, again, limits);
      LB_FUZZ_CHECK(r2.status == lbs::ParseStatus::Complete && r2.consumed == r.consumed);
      LB_FUZZ_CHECK(again.target == req.target && again.path == req.path && again.keepAlive == req.keepAlive);
      std::vector<lbs::QueryParam> params;
      if (lbs::ParseQuery(req.query, params)) {
        for (const lbs::QueryParam& p : params) {
          std::string encoded, decoded;
          lbs::PercentEncode(p.value, encoded);
          LB_FUZZ_CHECK(lbs::PercentDecode(encoded, decoded) && decoded == p.value);
        }
      }
      break;
    }
    case lbs::ParseStatus::Incomplete: LB_FUZZ_CHECK(buf.size() <= limits.maxHeadBytes); break;
    case lbs::ParseStatus::Error: LB_FUZZ_CHECK(r.httpStatus >= 400 && r.httpStatus < 600 && !r.reason.empty()); break;
  }
  return 0;
}
