// The pitched instrument of the synthesiser: a patch (oscillators, unison, filter, envelopes,
// vibrato, glide) and one call that renders a note of it into a stereo bus. Bass, pads,
// leads, plucks and most effects are patches of this one voice.
#pragma once

#include "Dsp.h"

namespace lb::assetgen {

struct Patch {
  Wave wave = Wave::Saw;
  Wave waveB = Wave::Square;
  float mixB = 0;          ///< Level of the second oscillator, pitched `intervalB` above.
  double intervalB = 0;    ///< Semitones.
  int unison = 1;          ///< Detuned copies of the oscillators.
  double spreadCents = 0;  ///< Detune between the outermost unison copies.
  float width = 0;         ///< Stereo spread of the unison copies, 0..1.
  float sub = 0;           ///< Sine one octave below.
  Adsr amp;
  double cutoff = 4000, resonance = 0.7;
  double envAmount = 0, envDecay = 0.2;  ///< Filter envelope: Hz added at note-on, decaying.
  double vibratoHz = 0, vibratoCents = 0, vibratoDelay = 0.25;
  double glideSemitones = 0, glideTime = 0;  ///< Starts this far off pitch and slides in.
};

/// Per-note controls that a song's arrangement varies over time.
struct NoteCtl {
  double cutoffFrom = 1.0, cutoffTo = 1.0;  ///< Cutoff multipliers at note-on and at gate end.
  float pan = 0;
};

/// Renders one note of `patch` starting at `t` seconds, held for `gate` seconds, and adds
/// it into `bus` (stereo). `seed` decides the unison phases so the note repeats exactly.
void PlayNote(Buffer& bus, double t, double gate, double midi, float gain, const Patch& patch,
              const NoteCtl& ctl, uint64_t seed);

}  // namespace lb::assetgen
