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

  /// Numbers a new course (the one the design-time segment starts): 1 for the first since the
  /// game started. Kept across scene loads, so a restart lays a course of its own; with the
  /// seed it picks every draw of that course.
  static int NextCourse() { return ++coursesLaid_; }
  /// Courses numbered so far (tests start again from 0).
  static void SetCoursesLaid(int count) { coursesLaid_ = count; }
  static int CoursesLaid() { return coursesLaid_; }

private:
  static inline lb::Ref<PlaneManager> instance_;
  static inline int coursesLaid_ = 0;
};

}  // namespace Marvolt
