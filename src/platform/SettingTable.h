// The table of every setting the game reads (key, kind, range, default, reader) and the one
// reader of them. A merged settings document is checked once against the table: a value of the
// wrong kind or outside its range goes, with one warning, and its default stands in. The rows
// are in SettingTable.cpp; a new setting is one row there.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lb {

enum class SettingKind {
  Flag,     ///< true or false
  Whole,    ///< a number from lo to hi, read as a whole number (the fraction dropped)
  Number,   ///< a number from lo to hi
  Text,     ///< any text, empty included
  Name,     ///< text that is not empty
  Address,  ///< an http:// or https:// address
  Choice,   ///< one of the texts in `choices`
};

struct SettingRow {
  std::string_view key;  ///< the path into the settings object, levels joined by dots
  SettingKind kind;
  double lo, hi;                  ///< Whole and Number: the range, both ends included
  std::string_view fallback;      ///< the default, as JSON text ("540", "true", "\"video\"")
  std::string_view readBy;        ///< the component (or app/ part) that reads it
  std::string_view meaning;       ///< one line on what it does, for docs/settings.md
  std::string_view choices = {};  ///< Choice: the allowed texts, separated by "|"
};

/// Every setting, in the order docs/settings.md lists them.
std::span<const SettingRow> SettingRows();
/// The row of `key`; an assertion fails for a key the table does not have (a programmer error).
const SettingRow& SettingRowOf(std::string_view key);

/// Checks every key of the table in `all`: a bad value, or a level on its path that is not an
/// object, is removed with one warning naming it and the default kept. Keys the table does not
/// have are left alone. Checking a checked document changes nothing and says nothing.
void CheckSettings(nlohmann::json& all);

/// The value of `key` in a checked document when it is given there (nullopt when it is not).
std::optional<nlohmann::json> GivenSetting(const nlohmann::json& all, std::string_view key);
/// The value of `key`: given in a checked document, else the table's default.
nlohmann::json Setting(const nlohmann::json& all, std::string_view key);
bool SettingFlag(const nlohmann::json& all, std::string_view key);
double SettingNumber(const nlohmann::json& all, std::string_view key);
std::int64_t SettingWhole(const nlohmann::json& all, std::string_view key);
std::string SettingText(const nlohmann::json& all, std::string_view key);

/// The table as a Markdown table (key, kind and range, default, read by, meaning): the list of
/// settings in docs/settings.md is this text, which `lanebeat --help-settings` prints.
std::string SettingsMarkdown();

}  // namespace lb
