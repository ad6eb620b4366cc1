// The parent of every spawned course segment.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class PlaneManager : public lb::Component {
  LB_COMPONENT(PlaneManager)
public:
  static PlaneManager* Instance() { return instance_.Get(); }
  void Awake() override {
    // The newest manager wins; the older one's object goes at once.
    if (PlaneManager* old = instance_.Get(); old && old != this) DestroyImmediate(old->gameObject());
    instance_ = this;
  }
  void OnDestroy() override {
    if (instance_.Get() == this) instance_ = nullptr;
  }

private:
  static inline lb::Ref<PlaneManager> instance_;
};

}  // namespace Marvolt
