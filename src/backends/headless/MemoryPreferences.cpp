// The memory-only store: every call goes straight to the table.
#include "backends/headless/MemoryPreferences.h"

namespace lb {

// Each override passes its arguments unchanged to the one table the object owns and returns what
// that gives, so missing keys and defaults are settled there and nothing is checked or cached
// here. The values last only as long as the object, since Save and Commit do nothing.
int MemoryPreferences::GetInt(std::string_view key, int def) const { return table.GetInt(key, def); }
float MemoryPreferences::GetFloat(std::string_view key, float def) const { return table.GetFloat(key, def); }
std::string MemoryPreferences::GetString(std::string_view key, std::string_view def) const {
  return table.GetString(key, def);
}
void MemoryPreferences::SetInt(std::string_view key, int value) { table.SetInt(key, value); }
void MemoryPreferences::SetFloat(std::string_view key, float value) { table.SetFloat(key, value); }
void MemoryPreferences::SetString(std::string_view key, std::string_view value) { table.SetString(key, value); }
bool MemoryPreferences::HasKey(std::string_view key) const { return table.Has(key); }
void MemoryPreferences::DeleteKey(std::string_view key) { table.Delete(key); }
void MemoryPreferences::DeleteAll() { table.Clear(); }

}  // namespace lb
