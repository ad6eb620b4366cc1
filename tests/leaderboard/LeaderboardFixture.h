// A world with the leaderboard client on a scripted HTTP client, and a ranking screen of rows
// that record what they were told to show.
#pragma once

#include "support/GameFixture.h"

#include "backends/headless/ScriptedHttpClient.h"
#include "leaderboard/LeaderboardManagerCS.h"

#include <optional>

namespace lbtest {

/// A ranking row that remembers the entry it shows.
class RecordingRow : public lb::Component, public Marvolt::RankingRowView {
  LB_COMPONENT(RecordingRow)
public:
  std::optional<Marvolt::RankingEntry> shown;
  void SetRankItem(int rank, const std::string& name, int score) override {
    shown = Marvolt::RankingEntry{rank, name, score, false, {}};
  }
};

class LeaderboardFixture : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->SetHttp(&http);
  }
  void TearDown() override { GameFixture::TearDown(); }
  /// The client on a top-level object, after its first frame; `settings` as the app would set them.
  Marvolt::LeaderboardManagerCS& MakeClient(nlohmann::json settings = nlohmann::json::object()) {
    world->SetSettings(std::move(settings));
    lb::GameObject* o = world->CreateGameObject("Leaderboard");
    auto* c = o->AddComponent<Marvolt::LeaderboardManagerCS>();
    Frame();
    return *c;
  }
  /// A panel with `n` rows (all active) and an own-player row.
  lb::Transform* MakeScreen(int n) {
    lb::GameObject* panel = world->CreateGameObject("Panel");
    for (int i = 0; i < n; ++i)
      world->CreateGameObject("Row" + std::to_string(i), panel->transform())->AddComponent<RecordingRow>();
    me = world->CreateGameObject("Me");
    me->AddComponent<RecordingRow>();
    return panel->transform();
  }
  RecordingRow& Row(lb::Transform* panel, int i) {
    return *panel->GetChild(i)->gameObject()->GetComponent<RecordingRow>();
  }

  lb::ScriptedHttpClient http;
  lb::GameObject* me = nullptr;
};

}  // namespace lbtest
