// The segment templates to choose from, and the parent of every spawned course segment.
#pragma once

#include "platform/World.h"
#include "platform/SingleInstance.h"

#include <vector>

namespace Marvolt {

class PlaneManager : public lb::Component {
  LB_COMPONENT(PlaneManager)
public:
  static PlaneManager* Instance() { return instance_.Get(); }
  /// Segment templates; must not be empty when a segment spawns its successor.
  std::vector<lb::Ref<lb::GameObject>> planeHolderTemplateList;
  static void Fields(lb::FieldList<PlaneManager>& f) {
    f("planeHolderTemplateList", &PlaneManager::planeHolderTemplateList);
  }
  void Awake() override { lb::TakeNewestInstance(instance_, this); }
  void OnDestroy() override { lb::ReleaseInstance(instance_, this); }

private:
  static inline lb::Ref<PlaneManager> instance_;
};

}  // namespace Marvolt
