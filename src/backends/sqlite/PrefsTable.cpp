// Typed reads with defaults and change tracking over the in-memory preferences map.
#include "backends/sqlite/PrefsTable.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace lb {

const PrefsTable::Entry* PrefsTable::Find(std::string_view key) const {
  auto it = map.find(key);
  if (it == map.end() || !it->second.present) return nullptr;
  return &it->second;
}

int PrefsTable::GetInt(std::string_view key, int def) const {
  const Entry* e = Find(key);
  if (!e || e->value.kind != PrefKind::Int) return def;
  std::int64_t v = e->value.i;
  return (v < INT_MIN || v > INT_MAX) ? def : int(v);
}

float PrefsTable::GetFloat(std::string_view key, float def) const {
  const Entry* e = Find(key);
  if (!e || e->value.kind != PrefKind::Float) return def;
  double v = e->value.f;
  // Converting a finite double beyond float's range is undefined; such a value reads as absent.
  if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX)) return def;
  return float(v);
}

std::string PrefsTable::GetString(std::string_view key, std::string_view def) const {
  const Entry* e = Find(key);
  if (!e || e->value.kind != PrefKind::String) return std::string(def);
  return e->value.s;
}

bool PrefsTable::Has(std::string_view key) const { return Find(key) != nullptr; }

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
  if (!tracking || item.second.dirty) return;
  item.second.dirty = true;
  changes.push_back(&item);
}

void PrefsTable::SetInt(std::string_view key, int value) { Write(key, PrefKind::Int).i = value; }

void PrefsTable::SetFloat(std::string_view key, float value) {
  Write(key, PrefKind::Float).f = double(value);
}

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
  it->second.present = false;
  MarkChanged(*it);
}

void PrefsTable::Clear() {
  // Careful: the change list points into the map, so both go together.
  changes.clear();
  map.clear();
  clearAll = tracking;
}

void PrefsTable::Load(std::string key, PrefValue value) {
  Entry& e = map[std::move(key)];
  e.value = std::move(value);
  e.present = true;
}

void PrefsTable::MarkCommitted() {
  for (Change c : changes) c->second.dirty = false;
  for (Change c : changes) {
    // Erase through an iterator: the key argument would be a reference into the dying node.
    if (!c->second.present) map.erase(map.find(c->first));
  }
  changes.clear();
  clearAll = false;
}

}  // namespace lb
