// The watch control of a ranking row: a row of a checked run shows it, and a tap downloads the
// run (GET /v1/runs/ID through the game's HTTP client, while the game goes on) and hands it to
// the watcher. A failed download or a run this game cannot play is told in one toast.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

#include <string>

namespace Marvolt {

class RankingRunWatch : public lb::Component {
  LB_COMPONENT(RankingRunWatch)
public:
  /// The row's watch button; shown only while the row holds a run.
  lb::Ref<lb::GameObject> watchBtn;

  static void Fields(lb::FieldList<RankingRunWatch>& f) { f("watchBtn", &RankingRunWatch::watchBtn); }
  static void Methods(lb::MethodList<RankingRunWatch>& m) { m("OnClickWatch", &RankingRunWatch::OnClickWatch); }

  /// The run id of the row's entry ("" when it has none: the control hides).
  void SetRun(const std::string& run);
  const std::string& run() const { return run_; }
  /// Downloads the row's run and plays it; a tap while one downloads does nothing.
  void OnClickWatch();

private:
  lb::Routine Download(std::string url);
  std::string run_;
  bool downloading_ = false;
};

}  // namespace Marvolt
