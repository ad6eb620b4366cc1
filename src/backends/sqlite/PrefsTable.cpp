// Typed reads with defaults and change tracking over the in-memory preferences map.
#include "backends/sqlite/PrefsTable.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "platform/Log.h"

namespace lb {

// An entry deleted but not yet committed counts as absent, so the readers and Has() need no check
// of their own. The pointer leads into the map and lasts until that entry is erased.
const PrefsTable::Entry* PrefsTable::Find(std::string_view key) const {
  auto it = map.find(key);
  if (it == map.end() || !it->second.present) return nullptr;
  return &it->second;
}

// The flag sits in the entry and is mutable so that const reads can set it; a later write does not
// reset it.
void PrefsTable::ReportUnusable(std::string_view key, const Entry& e, const char* asked) const {
  if (e.reported) return;
  e.reported = true;
  std::string held;
  switch (e.value.kind) {
    case PrefKind::Int: held = "the integer " + std::to_string(e.value.i); break;
    case PrefKind::Float: held = "the float " + std::to_string(e.value.f); break;
    case PrefKind::String: held = "a string"; break;
    case PrefKind::Unreadable: held = e.value.s.empty() ? "an unreadable value" : e.value.s; break;
  }
  Log::Warning("prefs: key ", Printable(key), " holds ", held, ", not ", asked,
               "; the game reads its default until the key is written");
}

int PrefsTable::GetInt(std::string_view key, int def) const {
  const Entry* e = Find(key);
  if (!e) return def;
  std::int64_t v = e->value.i;
  // The range is checked at 64 bits, before the cast: a stored 2147483648 gives `def`, not a
  // wrapped negative number.
  if (e->value.kind != PrefKind::Int || v < INT_MIN || v > INT_MAX) {
    ReportUnusable(key, *e, "a 32-bit integer");
    return def;
  }
  return int(v);
}

float PrefsTable::GetFloat(std::string_view key, float def) const {
  const Entry* e = Find(key);
  if (!e) return def;
  // NaN and infinities pass the check below and convert as they are, while a finite 1e39 gives
  // `def`.
  double v = e->value.f;
  // Converting a finite double beyond float's range is undefined; such a value reads as absent.
  if (e->value.kind != PrefKind::Float || (std::isfinite(v) && std::fabs(v) > double(FLT_MAX))) {
    ReportUnusable(key, *e, "a float");
    return def;
  }
  return float(v);
}

std::string PrefsTable::GetString(std::string_view key, std::string_view def) const {
  const Entry* e = Find(key);
  if (!e) return std::string(def);
  if (e->value.kind != PrefKind::String) {
    ReportUnusable(key, *e, "a string");
    return std::string(def);
  }
  return e->value.s;
}

bool PrefsTable::Has(std::string_view key) const { return Find(key) != nullptr; }

std::size_t PrefsTable::Size() const {
  std::size_t n = 0;
  for (const auto& [key, entry] : map) n += entry.present;
  return n;
}

std::string Printable(std::string_view text) {
  // Keys and kinds come from a file anyone may have written: at most 64 bytes, no controls.
  std::string out;
  // Bytes from 0x80 up pass unchanged, so UTF-8 stays readable, though the cut may split a
  // character.
  for (char c : text.substr(0, 64)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (text.size() > 64) out += "...";
  return out;
}

// Only the kind's own field is filled by the caller; the others may keep old contents, so readers
// must check `kind` first. Writing a key whose deletion is pending revives its entry.
PrefValue& PrefsTable::Write(std::string_view key, PrefKind kind) {
  auto it = map.find(key);
  if (it == map.end()) it = map.emplace(std::string(key), Entry{}).first;
  Entry& e = it->second;
  e.present = true;
  e.value.kind = kind;
  MarkChanged(*it);
  return e.value;
}

void PrefsTable::MarkChanged(Map::value_type& item) {
  // The dirty flag keeps each entry in the list once: two writes before a commit store only the
  // last value. Map nodes keep their address through a rehash, so the pointers stay good.
  if (!tracking || item.second.dirty) return;
  item.second.dirty = true;
  changes.push_back(&item);
}

void PrefsTable::SetInt(std::string_view key, int value) { Write(key, PrefKind::Int).i = value; }

void PrefsTable::SetFloat(std::string_view key, float value) { Write(key, PrefKind::Float).f = double(value); }

void PrefsTable::SetString(std::string_view key, std::string_view value) {
  Write(key, PrefKind::String).s.assign(value);
}

void PrefsTable::Delete(std::string_view key) {
  auto it = map.find(key);
  if (it == map.end() || !it->second.present) return;
  if (!tracking) {
    map.erase(it);
    return;
  }
  // The node must outlive the deletion, because the change list points to it and the commit needs
  // its key.
  it->second.present = false;
  MarkChanged(*it);
}

void PrefsTable::Clear() {
  // Careful: the change list points into the map, so both go together.
  changes.clear();
  map.clear();
  // Writes made after this are listed afresh, and the commit runs the clear before them.
  clearAll = tracking;
}

void PrefsTable::Load(std::string key, PrefValue value) {
  Entry& e = map[std::move(key)];
  e.value = std::move(value);
  e.present = true;
}

void PrefsTable::MarkCommitted() {
  // Flags are reset while every listed node still exists; the next loop erases some.
  for (Change c : changes) c->second.dirty = false;
  for (Change c : changes) {
    // Erase through an iterator: the key argument would be a reference into the dying node.
    if (!c->second.present) map.erase(map.find(c->first));
  }
  changes.clear();
  clearAll = false;
}

// Entries already dirty are not listed twice.
void PrefsTable::MarkAllChanged() {
  for (auto& item : map)
    if (item.second.present) MarkChanged(item);
}

}  // namespace lb
