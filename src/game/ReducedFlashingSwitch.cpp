// The reduced-flashing button of the settings panel.
#include "game/ReducedFlashingSwitch.h"

#include "game/ReducedFlashing.h"
#include "platform/Presentation.h"

namespace Marvolt {

using namespace lb;

// Flips the stored preference, then reports and draws it by reading the store back, so the event,
// label and colour all follow what was kept.
void ReducedFlashingSwitch::Toggle() {
  Prefs().SetInt(REDUCED_FLASHING_PREF_KEY, IsReducedFlashing(Prefs()) ? REDUCED_FLASHING_OFF : REDUCED_FLASHING_ON);
  EmitEvent("ui", {{"op", "ToggleReducedFlashing"}, {"on", IsReducedFlashing(Prefs())}});
  Refresh();
}

void ReducedFlashingSwitch::Refresh() {
  GameObject* target = label ? label.Get() : gameObject();
  const bool on = IsReducedFlashing(Prefs());
  Text* text = target->GetComponentInChildren<Text>();
  if (text) text->text = on ? onText : offText;
  // The colour goes to an Image on this object itself, even when the text belongs to a separate
  // label.
  if (Image* pill = GetComponent<Image>()) pill->color = on ? onColor : offColor;
}

}  // namespace Marvolt
