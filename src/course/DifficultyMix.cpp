// The difficulty curve's mix: each template's weight over the run, the song's loud parts
// favouring their signature templates, and the draw of the next segment by weight.
#include "course/DifficultyCurve.h"

#include "audio/SongGrid.h"

#include <algorithm>

namespace Marvolt {

using namespace lb;

float SegmentWeight::WeightAt(float runTime) const {
  const std::size_t n = std::min(at.size(), weight.size());
  if (n == 0 || runTime < at[0]) return 0.0f;
  for (std::size_t i = 1; i < n; ++i) {
    if (runTime >= at[i]) continue;
    const float span = at[i] - at[i - 1];
    const float f = span > 0.0f ? (runTime - at[i - 1]) / span : 1.0f;
    return std::max(0.0f, weight[i - 1] + (weight[i] - weight[i - 1]) * f);
  }
  return std::max(0.0f, weight[n - 1]);
}

bool SegmentWeight::Holds(float f) const {
  return !(f > 0.0f) || stretch.size() < 2 || (f >= stretch[0] && f <= stretch[1]);
}

const SignatureSet* DifficultyCurve::SignatureFor(const std::string& song) const {
  const SignatureSet* any = nullptr;
  for (const SignatureSet& set : signatures) {
    if (!song.empty() && set.song == song) return &set;
    if (set.song.empty() && !any) any = &set;
  }
  return any;
}

float DifficultyCurve::BaseWeight(std::size_t i, const Join& join, float t, const SignatureSet* loud) const {
  const GameObject* tpl = mix[i].segment.Get();
  if (!tpl) return 0.0f;
  if (join.allowed && std::none_of(join.allowed->begin(), join.allowed->end(),
                                   [tpl](const Ref<GameObject>& a) { return a.Get() == tpl; }))
    return 0.0f;
  float w = mix[i].WeightAt(t);
  if (loud && std::any_of(loud->templates.begin(), loud->templates.end(),
                          [tpl](const Ref<GameObject>& s) { return s.Get() == tpl; }))
    w *= std::max(0.0f, loud->boost);
  return w;
}

std::vector<float> DifficultyCurve::Weights(const Join& join) const {
  const bool known = join.intensity >= 0.0;
  // An intro or a breakdown lays the mix of earlier in the run.
  const float t = known && join.intensity < kQuietIntensity ? std::max(0.0f, join.runTime - quietSetback)
                                                            : join.runTime;
  const SignatureSet* sig = known ? SignatureFor(join.song) : nullptr;
  const bool loud = sig && join.intensity >= double(sig->minIntensity);
  std::vector<float> w(mix.size(), 0.0f);
  // Only templates whose marks hold at the stretch the segment gets, as long as any does.
  for (bool byStretch : {true, false}) {
    for (std::size_t i = 0; i < mix.size(); ++i)
      if (!byStretch || mix[i].Holds(join.stretch)) w[i] = BaseWeight(i, join, t, loud ? sig : nullptr);
    if (std::any_of(w.begin(), w.end(), [](float x) { return x > 0.0f; })) break;
  }
  // Our own rule, not the design's memoryless choice: a template never follows itself, as
  // long as anything else weighs at all.
  std::vector<float> others = w;
  float rest = 0.0f;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    if (mix[i].segment && mix[i].segment->name() == join.previous) others[i] = 0.0f;
    rest += others[i];
  }
  return rest > 0.0f ? others : w;
}

GameObject* DifficultyCurve::Choose(const Join& join, Random& draw) const {
  const std::vector<float> w = Weights(join);
  float total = 0.0f;
  for (float x : w) total += x;
  if (!(total > 0.0f)) return nullptr;
  float r = draw.Value() * total;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!(w[i] > 0.0f)) continue;
    if (r < w[i]) return mix[i].segment.Get();
    r -= w[i];
  }
  // The sum's rounding: the last template that weighs anything.
  for (std::size_t i = w.size(); i-- > 0;)
    if (w[i] > 0.0f) return mix[i].segment.Get();
  return nullptr;
}

}  // namespace Marvolt
