// The component types of course/, in one list next to the classes.
#include "course/CourseComponents.h"

#include "course/BeatCourse.h"
#include "course/CameraController.h"
#include "course/CourseFollower.h"
#include "course/DifficultyCurve.h"
#include "course/MovingHazards.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "course/RunnerSeeThrough.h"
#include "course/TakeoffJudge.h"
#include "course/TakeoffMark.h"

namespace Marvolt {

using namespace lb;

// Adds each component type to the registry passed in; a new component of this folder needs its
// header above and an Add here.
void RegisterCourseComponents(ComponentRegistry& registry) {
  registry.Add<CameraController>();
  registry.Add<RunnerSeeThrough>();
  registry.Add<PlaneManager>();
  registry.Add<BeatCourse>();
  registry.Add<DifficultyCurve>();
  registry.Add<PlaneScript>();
  registry.Add<BrokenPlane>();
  registry.Add<HideObject>();
  registry.Add<RigidPlayerController>();
  // DeathHazard recognises hazards by finding MovingEnemy, MovingPlane, BrokenPlane or
  // CourseFollower on an object or its parents, so templates must be able to carry these types.
  registry.Add<MovingEnemy>();
  registry.Add<MovingPlane>();
  registry.Add<CourseFollower>();
  registry.Add<PlayerController>();
  registry.Add<TakeoffMark>();
  registry.Add<TakeoffJudge>();
}

}  // namespace Marvolt
