// The analysis cache file: writing it, and reading it back without trusting it (the data folder
// is the player's, and a file from an older analyser is refused by its version).
#include "platform/Json.h"
#include "platform/SongAnalysis.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lb {

namespace {

using nlohmann::json;

// Turns a SongAnalysis into one JSON object and back. Reading starts in SongAnalysisFromJson,
// which checks the syntax and the version, then leaves the rest to Fields, which uses Number,
// Times and Section for the pieces. The first failed check ends the read with false. Writing
// checks nothing, so a field added to the writer needs its own check in Fields.
constexpr std::array<const char*, 5> kKinds = {"intro", "verse", "chorus", "breakdown", "outro"};
// More beats than 2 h at 1000 bpm is not a song of ours.
constexpr std::size_t kMaxTimes = 120000;

// False for a missing key or a value that is not a number, with `out` left as it was. Whole
// numbers pass too and are widened to double.
bool Number(const json& doc, const char* key, double& out) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_number()) return false;
  out = it->get<double>();
  return std::isfinite(out);
}

// Times must rise strictly: 1.0, 1.5, 1.5 fails at the third entry. An empty list passes, and the
// first time may be 0.
bool Times(const json& doc, const char* key, std::vector<double>& out, std::string& error) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_array() || it->size() > kMaxTimes) {
    error = std::string("\"") + key + "\" is not a list of times";
    return false;
  }
  out.clear();
  for (const json& t : *it) {
    if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0.0 ||
        (!out.empty() && t.get<double>() <= out.back())) {
      error = std::string("\"") + key + "\" holds a time that is not a rising number";
      return false;
    }
    out.push_back(t.get<double>());
  }
  return true;
}

// `out` can be partly filled when this returns false, so the caller must drop it then.
bool Section(const json& s, SongSection& out) {
  double start = 0.0, bars = 0.0, intensity = 0.0;
  if (!s.is_object() || !Number(s, "start", start) || !Number(s, "bars", bars) || !Number(s, "intensity", intensity))
    return false;
  const auto kind = s.find("kind");
  if (kind == s.end() || !kind->is_string()) return false;
  out.kind = kind->get<std::string>();
  bool known = false;
  for (const char* k : kKinds) known = known || out.kind == k;
  // The count of bars is read as a double so that a fraction can be refused: 4.0 equals its floor,
  // 4.5 does not. The upper bound also keeps the cast to int below in range.
  if (!known || start < 0.0 || bars < 0.0 || bars > double(kMaxTimes) || bars != std::floor(bars) || intensity < 0.0 ||
      intensity > 1.0)
    return false;
  out.start = start;
  out.bars = int(bars);
  out.intensity = float(intensity);
  return true;
}

// Writes straight into `out` as it goes, so a failure leaves it half filled; the caller passes a
// scratch object for that reason.
bool Fields(const json& doc, SongAnalysis& out, std::string& error) {
  double meter = 0.0;
  if (!Number(doc, "duration", out.duration) || !Number(doc, "analysed", out.analysed) ||
      !Number(doc, "tempo", out.tempo) || !Number(doc, "meter", meter) || !Number(doc, "loudness", out.loudness)) {
    error = "a number is missing";
    return false;
  }
  // Compared before the cast, which would otherwise cut 3.5 down to 3 and accept it.
  if (meter != 2.0 && meter != 3.0 && meter != 4.0) {
    error = "the meter is not 2, 3 or 4";
    return false;
  }
  out.meter = int(meter);
  const auto complete = doc.find("complete");
  if (complete == doc.end() || !complete->is_boolean() || out.tempo < 0.0 || out.tempo > 1000.0 || out.duration < 0.0 ||
      out.analysed < 0.0) {
    error = "the song's length or tempo is not believable";
    return false;
  }
  out.complete = complete->get<bool>();
  if (!Times(doc, "beats", out.beats, error) || !Times(doc, "downbeats", out.downbeats, error)) return false;
  const auto bars = doc.find("barLoudness");
  const auto sections = doc.find("sections");
  if (bars == doc.end() || !bars->is_array() || bars->size() > kMaxTimes || sections == doc.end() ||
      !sections->is_array() || sections->size() > kMaxTimes) {
    error = "\"barLoudness\" or \"sections\" is not a list";
    return false;
  }
  out.barLoudness.clear();
  for (const json& b : *bars) {
    if (!b.is_number() || !std::isfinite(b.get<double>())) {
      error = "\"barLoudness\" holds something that is not a number";
      return false;
    }
    out.barLoudness.push_back(b.get<float>());
  }
  // Entry i of one list belongs to entry i of the other, so 4 downbeats with 3 loudness values are
  // refused; two empty lists agree.
  if (out.barLoudness.size() != out.downbeats.size()) {
    error = "\"barLoudness\" does not have one value per downbeat";
    return false;
  }
  out.sections.clear();
  for (const json& s : *sections) {
    SongSection section;
    // The emptiness test must come first, because back() needs an element.
    if (!Section(s, section) || (!out.sections.empty() && section.start <= out.sections.back().start)) {
      error = "a section is not valid";
      return false;
    }
    out.sections.push_back(section);
  }
  return true;
}

}  // namespace

std::string SongAnalysisToJson(const SongAnalysis& a) {
  // Floats go out as the shortest decimal that reads back as the same float.
  const auto decimal = [](float v) {
    char text[32] = {};
    // to_chars writes no terminator; the zeroed array with its last byte held back gives strtod
    // one.
    std::to_chars(text, text + sizeof text - 1, v);
    // Widened directly, 0.1f would be written as 0.10000000149011612; by way of the text it
    // becomes the double 0.1 and is written as 0.1.
    return std::strtod(text, nullptr);
  };
  json sections = json::array();
  for (const SongSection& s : a.sections)
    sections.push_back({{"start", s.start}, {"bars", s.bars}, {"intensity", decimal(s.intensity)}, {"kind", s.kind}});
  json bars = json::array();
  for (float v : a.barLoudness) bars.push_back(decimal(v));
  const json doc = {{"version", a.version},   {"duration", a.duration}, {"analysed", a.analysed},
                    {"complete", a.complete}, {"tempo", a.tempo},       {"meter", a.meter},
                    {"loudness", a.loudness}, {"beats", a.beats},       {"downbeats", a.downbeats},
                    {"barLoudness", bars},    {"sections", sections}};
  return doc.dump();
}

bool SongAnalysisFromJson(std::string_view text, SongAnalysis& out, std::string& error) {
  JsonResult parsed = ParseJson(text, JsonLimits{std::size_t(32) << 20, 8, false});
  if (!parsed) {
    error = "not valid JSON (" + parsed.error + ")";
    return false;
  }
  const json& doc = *parsed.value;
  // A document that is not an object gets end() here, so the next test covers it together with a
  // missing key.
  const auto version = doc.is_object() ? doc.find("version") : doc.end();
  if (version == doc.end() || !version->is_number_integer()) {
    error = "no version";
    return false;
  }
  // Checked before the other fields, so a file with another layout is reported by its version and
  // not by some missing field.
  if (version->get<long long>() != kSongAnalysisVersion) {
    error = "made by analyser version " + std::to_string(version->get<long long>()) + ", this is version " +
            std::to_string(kSongAnalysisVersion);
    return false;
  }
  // Filled apart from `out`, which therefore keeps its old content unless every check passes.
  SongAnalysis result;
  if (!Fields(doc, result, error)) return false;
  out = std::move(result);
  return true;
}

}  // namespace lb
