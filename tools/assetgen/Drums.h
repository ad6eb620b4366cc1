// Drum and transition sounds of the songs. Each call renders one hit and adds it into a bus
// at a start time; the hit owns all of its state, so hits may overlap freely.
#pragma once

#include "Dsp.h"

namespace lb::assetgen {

/// Character of a kick: the pitch sweep and the body decay decide how hard it punches.
struct KickParams {
  double startHz = 160, endHz = 50, pitchTau = 0.035, decay = 0.28, drive = 1.6, click = 0.25;
};

void Kick(Buffer& bus, double t, float gain, const KickParams& p, uint64_t seed);
/// Snare: a tuned body plus a band of noise. `tone` sets the body pitch in Hz.
void Snare(Buffer& bus, double t, float gain, double tone, double decay, uint64_t seed);
/// Clap: three quick noise bursts and a short tail, panned slightly apart.
void Clap(Buffer& bus, double t, float gain, uint64_t seed);
/// Hi-hat from high-passed noise; `decay` tells closed (~0.04 s) from open (~0.25 s).
void Hat(Buffer& bus, double t, float gain, double decay, float pan, uint64_t seed);
/// Crash cymbal: a long, wide, high noise wash for the first beat of a drop.
void Crash(Buffer& bus, double t, float gain, uint64_t seed);
/// Rising noise sweep over `length` seconds, ending at t + length: the build's tension.
void Riser(Buffer& bus, double t, double length, float gain, uint64_t seed);
/// Falling sub sine under a drop's first beat.
void SubDrop(Buffer& bus, double t, float gain);

}  // namespace lb::assetgen
