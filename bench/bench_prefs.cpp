// Costs of the preferences store on a real file: a read from memory (every frame, several
// components), a write, and the end-of-frame commit of ten writes in one WAL transaction.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "backends/sqlite/SqlitePreferences.h"

namespace {

// A store in its own temporary folder, with the hundred-odd keys a played game gathers.
struct BenchStore {
  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    prefs = lb::SqlitePreferences::OpenFile(dir / "prefs.sqlite3");
    if (!prefs) std::abort();
    for (int i = 0; i < 120; ++i) prefs->SetInt("CHARACTER_" + std::to_string(i), i);
    prefs->SetInt("KORVA_COINS", 250);
    prefs->SetString("KORVA_NEXT_DAILY_REWARD_TIME", "638412345678901234");
    prefs->Save();
  }
  ~BenchStore() {
    prefs.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  std::unique_ptr<lb::SqlitePreferences> prefs;
};

void BM_GetInt(benchmark::State& state) {
  BenchStore store;
  const lb::Preferences& prefs = *store.prefs;
  for (auto _ : state) benchmark::DoNotOptimize(prefs.GetInt("KORVA_COINS", 0));
}
BENCHMARK(BM_GetInt);

void BM_SetInt(benchmark::State& state) {
  BenchStore store;
  lb::Preferences& prefs = *store.prefs;
  int value = 0;
  for (auto _ : state) prefs.SetInt("KORVA_COINS", ++value);
}
BENCHMARK(BM_SetInt);

void BM_CommitNothingPending(benchmark::State& state) {
  BenchStore store;
  for (auto _ : state) store.prefs->Commit();
}
BENCHMARK(BM_CommitNothingPending);

void BM_CommitTenWrites(benchmark::State& state) {
  BenchStore store;
  lb::Preferences& prefs = *store.prefs;
  std::vector<std::string> keys;
  for (int i = 0; i < 10; ++i) keys.push_back("CHARACTER_" + std::to_string(i));
  int value = 0;
  for (auto _ : state) {
    for (const std::string& key : keys) prefs.SetInt(key, ++value);
    prefs.Commit();
  }
  if (store.prefs->PendingCount() != 0) state.SkipWithError("commits failed");
}
BENCHMARK(BM_CommitTenWrites);

}  // namespace

BENCHMARK_MAIN();
