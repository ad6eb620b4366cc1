// Keeping the list of live take-off marks.
#include "course/TakeoffMark.h"

#include <algorithm>

namespace Marvolt {

void TakeoffMark::Awake() { live_.push_back(lb::Ref<TakeoffMark>(this)); }

void TakeoffMark::OnDestroy() {
  // A mark whose object is gone reads as empty in the list too; both leave it here.
  std::erase_if(live_, [this](const lb::Ref<TakeoffMark>& m) { return !m || m.Get() == this; });
}

}  // namespace Marvolt
