// JSON lines on a buffered file.
#include "backends/headless/JsonLinesSink.h"

#include "platform/Log.h"

namespace lb {

std::unique_ptr<JsonLinesSink> JsonLinesSink::Open(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Log::Error("cannot create the event file ", path.string());
    return nullptr;
  }
  return std::unique_ptr<JsonLinesSink>(new JsonLinesSink(f));
}

JsonLinesSink::~JsonLinesSink() {
  if (std::fclose(file_) != 0 && !failed_) std::fprintf(stderr, "[error] the event file could not be completed\n");
}

void JsonLinesSink::Write(const nlohmann::ordered_json& line) {
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() && !failed_) {
    failed_ = true;
    std::fprintf(stderr, "[error] writing the event file failed; later events may be missing\n");
  }
}

}  // namespace lb
