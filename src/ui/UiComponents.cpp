// The component types of ui/, in one list next to the classes.
#include "ui/UiComponents.h"

#include "ui/Brisko_FirstMenu.h"
#include "ui/Brisko_GameOverPanel.h"
#include "ui/Character.h"
#include "ui/CharacterManager.h"
#include "ui/CharacterScroller.h"
#include "ui/CircleSpin.h"
#include "ui/DailyRewardButtonLook.h"
#include "ui/DailyRunController.h"
#include "ui/NativeDialogs.h"
#include "ui/PauseController.h"
#include "ui/PlayArea.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/RateUsManager.h"
#include "ui/RewardUIController.h"
#include "ui/RunFeedback.h"
#include "ui/Splash.h"
#include "ui/SplashCS.h"
#include "ui/TweenObj.h"
#include "ui/TweenObj_Scale.h"
#include "ui/UIManager.h"

namespace Marvolt {

using namespace lb;

// Passes each class to the registry as a template argument, not as a string, so the headers above
// must declare it before its line here compiles. A new component type therefore needs both its
// include and its own Add line. The calls have to run before a scene that names these types is
// loaded.
void RegisterUiComponents(ComponentRegistry& registry) {
  registry.Add<Character>();
  registry.Add<CharacterManager>();
  registry.Add<CharacterScroller>();
  registry.Add<UIManager>();
  registry.Add<NativeDialogs>();
  registry.Add<RunFeedback>();
  // Declared in UIManager.h beside UIManager, so it has no include of its own.
  registry.Add<PremiumFeaturesManager>();
  registry.Add<PlayArea>();
  registry.Add<RewardUIController>();
  registry.Add<DailyRewardButtonLook>();
  registry.Add<DailyRunController>();
  registry.Add<PopupManager>();
  registry.Add<Popup>();
  registry.Add<PauseController>();
  // PausePopup and QuitPopup have no header by their names either; their declarations arrive
  // through the includes above.
  registry.Add<PausePopup>();
  registry.Add<QuitPopup>();
  registry.Add<RateUsManager>();
  registry.Add<Brisko_GameOverPanel>();
  registry.Add<Brisko_FirstMenu>();
  registry.Add<TweenObj>();
  registry.Add<TweenObj_Scale>();
  registry.Add<CircleSpin>();
  registry.Add<SplashCS>();
  registry.Add<Splash>();
}

}  // namespace Marvolt
