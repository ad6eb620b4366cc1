// A carousel scene for the interface tests: a coin manager, a roster of simple characters
// (character 0 free, character i priced 10 * i) and a scroller with its hint objects and
// buttons, plus helpers that drag the pointer.
#pragma once

#include "GameFixture.h"

#include "economy/CoinManager.h"
#include "ui/Character.h"
#include "ui/CharacterManager.h"
#include "ui/CharacterScroller.h"

#include <cstdlib>

namespace lbtest {

class CarouselFixture : public GameFixture {
protected:
  // These become the names of children of Carousel, and the scroller's fields refer to them by
  // path, so a name changed here must change in BuildCarousel too.
  static constexpr const char* kHints[] = {"TapToPlay", "TapToUnlock",  "NotEnoughCoins", "LockImage",
                                           "Price",     "SelectButton", "UnlockButton",   "LockButton"};

  /// Builds the scene with `n` characters; `scroller` adds or overrides CharacterScroller fields.
  void BuildCarousel(int n, const nlohmann::json& scroller = nlohmann::json::object()) {
    nlohmann::json roster = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
      const std::string name = "Ch" + std::to_string(i);
      // The template is registered as "tCh0", "tCh1" and so on, while the object made from it is
      // named without the "t"; the roster refers to the template name.
      world->AddTemplate(
          "t" + name,
          {{"name", name},
           {"components", {{{"type", "Character"}, {"characterName", name}, {"price", 10 * i}, {"isFree", i == 0}}}},
           {"children", {{{"name", "Body"}, {"components", {{{"type", "MeshRenderer"}}}}}}}});
      roster.push_back({{"template", "t" + name}});
    }
    nlohmann::json fields = {{"type", "CharacterScroller"},
                             {"usingDefaultPosition", false},
                             {"totalCoins", {{"ref", "Carousel/TotalCoins"}}},
                             {"priceText", {{"ref", "Carousel/PriceText"}}},
                             {"priceImg", {{"ref", "Carousel/PriceImg"}}},
                             {"tapToPlayText", {{"ref", "Carousel/TapToPlay"}}},
                             {"tapToUnlockText", {{"ref", "Carousel/TapToUnlock"}}},
                             {"notEnoughCoins", {{"ref", "Carousel/NotEnoughCoins"}}},
                             {"lockCharacterImage", {{"ref", "Carousel/LockImage"}}},
                             {"price", {{"ref", "Carousel/Price"}}},
                             {"selectButon", {{"ref", "Carousel/SelectButton"}}},
                             {"unlockButton", {{"ref", "Carousel/UnlockButton"}}},
                             {"lockButton", {{"ref", "Carousel/LockButton"}}}};
    // Merges at the top level only: a key given by the test replaces the default value whole. It
    // must happen before the fields are copied into the scene below.
    fields.update(scroller);
    nlohmann::json children = {{{"name", "TotalCoins"}, {"components", {{{"type", "Text"}}}}},
                               {{"name", "PriceText"}, {"components", {{{"type", "Text"}}}}},
                               {{"name", "PriceImg"}, {"components", {{{"type", "Image"}}}}}};
    // The hints need no components, since Shown reads only whether they are active.
    for (const char* h : kHints) children.push_back({{"name", h}});
    nlohmann::json scene = {
        {"objects",
         {{{"name", "CoinManager"}, {"components", {{{"type", "CoinManager"}}}}},
          {{"name", "Characters"}, {"components", {{{"type", "CharacterManager"}, {"characters", roster}}}}},
          {{"name", "Carousel"}, {"components", {fields}}, {"children", children}}}}};
    // A failure here leaves only this helper, not the test that called it.
    ASSERT_TRUE(world->LoadSceneData("Carousel", scene));
    Frame();
  }

  Marvolt::CharacterScroller& scroller() { return *Marvolt::CharacterScroller::Instance(); }
  // An index out of range throws, and so does a negative one, which turns into a huge unsigned
  // value.
  lb::GameObject* Copy(int i) { return scroller().Copies().at(std::size_t(i)).Get(); }
  // Gives -1 when the scroller has no current character.
  int CurrentIndex() {
    lb::GameObject* c = scroller().CurrentCharacter();
    return c ? c->GetComponent<Marvolt::Character>()->characterSequenceNumber : -1;
  }
  // Reads the object's own active flag. The name must be a child of Carousel, as the lookup result
  // is used without a null check.
  bool Shown(const std::string& name) {
    lb::GameObject* o = world->Find("Carousel")->transform()->Find(name)->gameObject();
    return o->activeSelf();
  }

  void Press(float x) {
    input.pointerDown = input.pointerHeld = true;
    input.pointerPosition = {x, 480};
    Frame();
  }
  void MoveTo(float x) {
    input.pointerPosition = {x, 480};
    Frame();
  }
  void Release() {
    input.pointerUp = true;
    input.pointerHeld = false;
    Frame();
  }
  /// Swipes the carousel until the character at `index` is the current one, as a player reaches
  /// a locked character (the carousel starts on an owned one); false when it never gets there.
  bool SwipeTo(int index) {
    // Which way the finger brings the next character depends on the camera: a swipe that does
    // not get closer turns the next one round.
    float toward = -1.0f;
    for (int i = 0; i < 12 && CurrentIndex() != index; ++i) {
      const int was = CurrentIndex();
      const float step = (was < index ? 100.0f : -100.0f) * toward;
      Press(300);
      for (int k = 1; k <= 3; ++k) MoveTo(300 + step * float(k));
      Release();
      SettleSnap();
      if (std::abs(CurrentIndex() - index) >= std::abs(was - index)) toward = -toward;
    }
    return CurrentIndex() == index;
  }
  /// Runs frames until the snap routines are done (the spin restarts), at most `limit`.
  void SettleSnap(int limit = 120) {
    for (int i = 0; i < limit && !scroller().IsCurrentCharacterRotating(); ++i) Frame();
  }
  int Sounds(const std::string& name) const {
    int n = 0;
    for (const auto& s : events.Named("sound")) n += s["name"] == name;
    return n;
  }
};

}  // namespace lbtest
