// The intro scene's hand-over to the game: the video's own length when the player knows it.
#include "ui/SplashCS.h"

#include "platform/Video.h"

namespace Marvolt {

using namespace lb;

void SplashCS::Start() {
  float length = videoLength;
  if (VideoPlayer* player = GetComponent<VideoPlayer>(); player && !player->url.empty()) {
    if (player->Prepare()) {
      if (player->length() >= 0.0) length = float(player->length());
      player->Play();
    } else if (player->failed()) {
      // A video the decoder cannot read would only hold a black screen: straight to the game.
      length = 0.0f;
    }
  }
  StartRoutine(GotoScene(length));
}

void SplashCS::Update() {
  const InputState& in = world().input();
  bool skip = in.pointerDown;
  for (const bool down : in.keysDown) skip = skip || down;
  // A clip cut short (a damaged or truncated file) hands over where its pictures end.
  if (const VideoPlayer* player = GetComponent<VideoPlayer>(); player && player->finished()) skip = true;
  if (skip) HandOver();
}

Routine SplashCS::GotoScene(float dt) {
  co_await WaitSeconds{dt};
  HandOver();
}

void SplashCS::HandOver() {
  // Once only: a tap in the frame the wait ends must not load the next scene twice.
  if (handedOver_) return;
  handedOver_ = true;
  if (VideoPlayer* player = GetComponent<VideoPlayer>()) player->Stop();
  world().LoadScene(nextSceneName);
}

}  // namespace Marvolt
