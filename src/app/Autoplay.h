// The built-in player, as an input source: it only produces pointer input, as a person would.
// On the start screen it taps the play area; during a run it looks ahead along both lanes with
// ray casts for ground and hazards and holds the pointer when a jump to the other lane is the
// better way on; after a game over it taps the restart button once it shows. Outside a run it
// takes the daily reward when one is on offer and closes the reward screen once it may.
// A skill level below perfect plays like a person: it sees no further ahead than one, and each
// press and release follows what it saw after a reaction time and a seeded timing error. The
// perfect player takes off on the course's take-off marks; the rhythm players play by ear:
// they take off on a beat of the song they hear, with a timing error, and now and then lose
// the beat and play by reaction.
#pragma once

#include "game/GameState.h"
#include "platform/Input.h"
#include "platform/PhysicsComponents.h"
#include "platform/Random.h"
#include "platform/World.h"

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace Marvolt {
class RigidPlayerController;
class TakeoffMark;
}  // namespace Marvolt

namespace lb::app {

/// How a person of one skill level times a press: a fixed reaction time plus a timing error
/// drawn from a normal distribution with this deviation, clipped at 0 (never early).
struct HumanTiming {
  double reactionSeconds = 0.0;
  double errorSigmaSeconds = 0.0;
};

/// A skill level of the built-in player; `human` false is the perfect player, which has no timing.
/// `eager` makes it jump whenever the landing is safe, needed or not: a measure of how well
/// the scoring rewards careful play, not a person.
struct AutoplaySkill {
  bool human = false;
  HumanTiming timing;
  bool eager = false;
  /// Plays by ear: take-offs on the song's beats, off by a normal error of this deviation (0: not).
  double rhythmSigmaSeconds = 0.0;
  /// The chance, for each hazard seen, that it loses the beat and plays it by reaction (`timing`).
  double loseBeatChance = 0.0;
  bool rhythm() const { return rhythmSigmaSeconds > 0.0; }
};
/// The level named `perfect`, `expert`, `casual`, `novice`, `rhythm-casual`, `rhythm-expert`
/// or `eager`; empty for any other name.
std::optional<AutoplaySkill> FindAutoplaySkill(std::string_view level);

class Autoplay final : public InputSource {
public:
  /// `seed` feeds the player's own random stream, so the game's draws stay as they are.
  Autoplay(World& world, InputSource* script, AutoplaySkill skill = {}, uint64_t seed = 1);
  void Sample(long frame, InputState& state) override;
  void SampleAt(long frame, double seconds, InputState& state) override;

  /// The delay of a person's next action: reaction time plus the clipped timing error.
  double NextDelay();
  /// A draw from the standard normal distribution, from the player's own stream.
  double Normal();

private:
  /// On the start and game-over screens: lets go of a hold, then taps the next button after a look.
  void SampleBetweenRuns(Marvolt::GameState gameState, InputState& state);
  /// During a run: resumes a paused one, else holds the pointer while a jump is wanted.
  void SampleRun(InputState& state);
  /// Whether the perfect player would hold the pointer this frame of a run, looking `sight`
  /// seconds of running ahead.
  bool WantsJump(float sight);
  /// Whether a person holds the pointer in the next frame, having seen `wanted` in what the
  /// frame that began at `now` left (frames `frame` seconds long).
  bool HumanHold(bool wanted, double now, double frame);
  /// The perfect player: the take-off mark of the lane it runs in that is due this frame.
  const Marvolt::TakeoffMark* DueMark(float z, int lane, float step) const;
  /// The perfect player's hold: on the marks where the course has them, else by its look.
  bool PerfectHold();
  Marvolt::RigidPlayerController* Runner() const;
  /// Whether the hazard at z in the lane at x carries a take-off mark (a laid-out segment).
  bool Marked(float x, float z) const;
  /// The rhythm players: the pointer held in the frame that begins at `now` (the next one),
  /// planning each hazard's take-off on a beat; frames are `frame` seconds long.
  bool RhythmHold(double now, double frame);
  /// The game time of the beat on which to take off for a hazard reached at `hazardTime`, or a
  /// negative value when no heard beat serves (then it plays by reaction).
  double PlanBeat(double now, double hazardTime, float z, float speed);
  /// Distance from z0 to the first unsafe place in the lane at x, or -1 when [z0, z1] is clear.
  float FirstDanger(float x, float z0, float z1, float groundY);
  /// Presses at the centre of `target` (the screen's centre without one); released next frame.
  void Tap(InputState& state, const GameObject* target);
  /// The pause popup's resume button while a run is paused and not counting down.
  const GameObject* PausedResumeButton() const;
  /// The button the player presses next outside a run, or nullptr while there is none to press.
  const GameObject* NextButton(Marvolt::GameState state) const;

  World& world_;
  // The world's layer names are fixed when it is made, so the masks are worked out once.
  LayerMask lookMask_;
  LayerMask groundMask_;
  int groundLayer_ = -1;
  InputSource* script_;
  double pausedSince_ = -1.0;
  double waitingSince_ = -1.0;
  bool tapping_ = false;
  bool holding_ = false;

  AutoplaySkill skill_;
  Random random_;
  /// A person's actions still to come: hold or release at a game time, in time order.
  struct Action {
    double at;
    bool hold;
  };
  std::deque<Action> actions_;
  bool seenWanted_ = false;
  bool humanHolding_ = false;
  /// The rhythm player's plan: the hazard planned for (its z), the press (game time; negative
  /// when none), the release, and whether this hazard is played by reaction.
  float plannedZ_ = -1e30f;
  double pressAt_ = -1.0;
  double releaseAt_ = -1.0;
  bool byReaction_ = false;
  int lastDir_ = 0;
  double landsAt_ = -1.0;
  /// Where the perfect player's look last found a danger in its lane (NaN: none).
  float dangerZ_ = 0.0f;
  /// The perfect player: the mark it jumped for last, and the one it presses for.
  float lastMarkZ_ = -1e30f;
  float pendingMarkZ_ = -1e30f;
  /// The origins of a look's row of rays, kept to spare an allocation a look.
  std::vector<glm::vec3> rowOrigins_;
};

}  // namespace lb::app
