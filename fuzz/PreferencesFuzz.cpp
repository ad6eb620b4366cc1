// Fuzzes the reading of stored preferences: the input is decoded into rows of the prefs table
// (any key, any kind text, a value of any SQLite type), written to a store file, opened as the
// game opens it, and read through the store and the game's own readers of the stored values.
#include "FuzzSupport.h"

#include "backends/headless/ManualClock.h"
#include "backends/sqlite/SqlitePreferences.h"
#include "economy/CoinManager.h"
#include "economy/DailyRewardController.h"
#include "economy/ScoreManager.h"
#include "platform/World.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cmath>

namespace {

// The keys the game keeps, so that most rows land where the game reads.
const char* const kGameKeys[] = {
    "GAMEOVER_COUNT",      "HIGHSCORE", "KORVA_COINS",     "KORVA_CURRENT_CHARACTER", "KORVA_NEXT_DAILY_REWARD_TIME",
    "GameOverCounter",     "BestScore", "MusicPreference", "SoundPreference",         "Selectedsong",
    "Unlockedhangersong0", "LastLogin"};
const char* const kKinds[] = {"int", "float", "string"};

void WriteStore(const std::filesystem::path& file, FuzzedDataProvider& in) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &st, nullptr);
  const int rows = in.ConsumeIntegralInRange(0, 24);
  for (int r = 0; r < rows && in.remaining_bytes() > 0; ++r) {
    const std::string key = in.ConsumeBool()
                                ? kGameKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kGameKeys) - 1)]
                                : in.ConsumeRandomLengthString(24);
    const std::string kind = in.ConsumeProbability<float>() < 0.9f
                                 ? kKinds[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)]
                                 : in.ConsumeRandomLengthString(8);
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, kind.data(), int(kind.size()), SQLITE_TRANSIENT);
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0: sqlite3_bind_int64(st, 3, in.ConsumeIntegral<int64_t>()); break;
      case 1:
        sqlite3_bind_int64(st, 3, in.ConsumeIntegralInRange<int64_t>(-3, 3) + (in.ConsumeBool() ? INT32_MAX : 0));
        break;
      case 2: sqlite3_bind_double(st, 3, in.ConsumeFloatingPoint<double>()); break;
      case 3: {
        const std::string text = in.ConsumeRandomLengthString(40);
        sqlite3_bind_text(st, 3, text.data(), int(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case 4: {
        const std::string blob = in.ConsumeRandomLengthString(16);
        sqlite3_bind_blob(st, 3, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        break;
      }
      default: sqlite3_bind_null(st, 3); break;
    }
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  namespace fs = std::filesystem;
  const fs::path file = lbfuzz::Scratch() / "prefs.sqlite3";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);

  FuzzedDataProvider in(data, size);
  WriteStore(file, in);
  {
    auto store = lb::SqlitePreferences::OpenFile(file);
    LB_FUZZ_CHECK(store != nullptr);
    for (const char* key : kGameKeys) {
      const int i = store->GetInt(key, 7);
      const float f = store->GetFloat(key, 0.5f);
      const std::string s = store->GetString(key, "x");
      // A value of another kind reads as the default, never as a mangled value.
      if (store->HasKey(key) && i != 7) LB_FUZZ_CHECK(f == 0.5f && s == "x");
      (void)f;
    }

    // The game's readers of the stored values, on a world using this store.
    lb::ManualClock clock(63'900'000'000 * lb::kTicksPerSecond, 0);
    lb::World world;
    world.SetClock(&clock);
    world.SetPreferences(store.get());
    lb::GameObject* managers = world.CreateGameObject("Managers");
    auto* coins = managers->AddComponent<Marvolt::CoinManager>();
    auto* score = managers->AddComponent<Marvolt::ScoreManager>();
    auto* reward = managers->AddComponent<Marvolt::DailyRewardController>();
    lb::InputState input;
    world.RunFrame(input, 1.0 / 30.0);
    const int before = coins->Coins();
    coins->AddCoins(1);
    LB_FUZZ_CHECK(coins->Coins() >= before);
    score->AddScore(1);
    score->UpdateHighScore(score->Score());
    LB_FUZZ_CHECK(score->HighScore() >= score->Score());
    (void)reward->CanRewardNow();
    world.RunFrame(input, 1.0 / 30.0);
  }
  return 0;
}
