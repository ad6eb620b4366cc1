// The capped JSON reader. The depth is checked by the parser's callback as each array or object
// opens, so a hostile document is refused before any recursive code could see it.
#include "platform/Json.h"

#include "platform/Files.h"

namespace lb {

JsonResult ParseJson(std::string_view text, const JsonLimits& limits) {
  JsonResult r;
  if (text.size() > limits.maxBytes) {
    r.error = "is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return r;
  }
  bool tooDeep = false;
  // The callback's depth counts the containers already open around the one starting.
  const nlohmann::json::parser_callback_t limitDepth = [&](int depth, nlohmann::json::parse_event_t event,
                                                           nlohmann::json&) {
    if (event != nlohmann::json::parse_event_t::object_start && event != nlohmann::json::parse_event_t::array_start)
      return !tooDeep;
    if (depth >= limits.maxDepth) tooDeep = true;
    return !tooDeep;
  };
  try {
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), limitDepth, true, limits.comments);
    if (tooDeep) {
      r.error = "is nested deeper than " + std::to_string(limits.maxDepth) + " levels";
      return r;
    }
    r.value = std::move(j);
  } catch (const nlohmann::json::exception& e) {
    r.error = tooDeep ? "is nested deeper than " + std::to_string(limits.maxDepth) + " levels"
                      : std::string("is not valid JSON (") + e.what() + ")";
  }
  return r;
}

JsonResult ReadJsonFile(const std::filesystem::path& path, const JsonLimits& limits) {
  JsonResult r;
  std::string text;
  if (!ReadRegularFile(path, limits.maxBytes, text, r.error)) return r;
  return ParseJson(text, limits);
}

}  // namespace lb
