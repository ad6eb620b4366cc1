// Keeps the list of wall segments of the course (and, later, their pool).
#pragma once

#include "platform/World.h"

#include <vector>

namespace Marvolt {

class WallManager : public lb::Component {
  LB_COMPONENT(WallManager)
public:
  static WallManager* Instance() { return instance_.Get(); }
  std::vector<lb::Ref<lb::GameObject>> wallList;
  static void Fields(lb::FieldList<WallManager>& f) { f("wallList", &WallManager::wallList); }

  void Awake() override {
    // The newest manager wins; the older one's object goes at once.
    if (WallManager* old = instance_.Get(); old && old != this) DestroyImmediate(old->gameObject());
    instance_ = this;
  }
  void OnDestroy() override {
    if (instance_.Get() == this) instance_ = nullptr;
  }

private:
  static inline lb::Ref<WallManager> instance_;
};

}  // namespace Marvolt
