// The pool of wall segments the course has left behind, oldest first, for reuse ahead of the
// player. The newest manager wins; it is not kept across scene loads.
#pragma once

#include "platform/World.h"

#include <vector>

namespace Marvolt {

class WallManager : public lb::Component {
  LB_COMPONENT(WallManager)
public:
  static WallManager* Instance() { return instance_.Get(); }
  /// Inactive segments waiting for reuse, oldest first.
  std::vector<lb::Ref<lb::GameObject>> wallList;
  static void Fields(lb::FieldList<WallManager>& f) { f("wallList", &WallManager::wallList); }

  /// Deactivates a passed segment and puts it at the end of the pool. The scene's original
  /// segment and a segment already pooled are left alone.
  void HideObject(lb::GameObject* wall);
  /// Takes the oldest pooled segment that still exists out of the pool; null when none.
  lb::GameObject* TakeWall();

  void Awake() override;
  void OnDestroy() override;

private:
  static inline lb::Ref<WallManager> instance_;
};

}  // namespace Marvolt
