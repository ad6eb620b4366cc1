// A popup window: opens with its animation state "Open" (also on its first frame) and, when
// closed, plays "Close" if it was open and is destroyed destroyTime seconds later either way.
// Its operations report as "PopupOpen" and "PopupClose" in the event stream, apart from the
// reward screen's "Close".
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

class Popup : public lb::Component {
  LB_COMPONENT(Popup)
public:
  float destroyTime = 0.5f;
  /// The destruction delay runs on real time: a popup shown while game time stands still (pause).
  bool unscaledTime = false;
  /// What goes when the popup has closed; the popup's own object when not set.
  lb::Ref<lb::GameObject> rootOfPopup;
  static void Fields(lb::FieldList<Popup>& f) {
    f("destroyTime", &Popup::destroyTime)("rootOfPopup", &Popup::rootOfPopup)("unscaledTime", &Popup::unscaledTime);
  }
  static void Methods(lb::MethodList<Popup>& m) {
    m("Open", &Popup::Open)("Close", &Popup::Close)("OnClickRateUsButton", &Popup::OnClickRateUsButton);
  }

  /// Plays the animation state "Open".
  void Open();
  /// Plays "Close" when the popup is open, then destroys rootOfPopup after destroyTime.
  void Close();
  /// A button target that does nothing.
  void OnClickRateUsButton();
  /// Close() has been called: the popup is on its way out and takes no more part.
  bool IsClosing() const { return closing_; }

  void Start() override;

private:
  lb::Routine DestroyLater();
  bool closing_ = false;
};

}  // namespace Marvolt
