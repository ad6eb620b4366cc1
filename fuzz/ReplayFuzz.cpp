// Fuzzes the replay file reader, the first thing the leaderboard server does with an upload:
// whatever the bytes, decoding returns without throwing, within its bounds, with a reason when
// it refuses; what it accepts encodes again to a file that decodes to the same replay.
#include "FuzzSupport.h"

#include "app/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lb::app::Replay r;
  std::string error;
  const bool ok = lb::app::DecodeReplay(bytes, r, error);
  LB_FUZZ_CHECK(ok == error.empty());
  if (!ok) return 0;
  LB_FUZZ_CHECK(r.frames.size() <= lb::app::kMaxFrames);
  for (const lb::app::ReplayFrame& f : r.frames) {
    LB_FUZZ_CHECK(f.dt >= 0.0 && f.dt <= 1e6);
    LB_FUZZ_CHECK(f.text >= -1 && f.text < std::int64_t(r.texts.size()));
  }
  lb::app::Replay again;
  LB_FUZZ_CHECK(lb::app::DecodeReplay(lb::app::EncodeReplay(r), again, error));
  LB_FUZZ_CHECK(again.frames == r.frames && again.claim == r.claim && again.seed == r.seed && again.song == r.song &&
                again.texts == r.texts);
  return 0;
}
