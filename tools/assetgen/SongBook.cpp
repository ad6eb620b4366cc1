// Three songs of different key and colour: a progressive-house runner theme in A minor, a
// swung nu-disco track in F major and a driving trance track in E minor. Each has an intro, a
// build with a riser and snare roll, drops, a break and an outro. They run at 120, 112 and
// 128 bpm: the course's layouts, drawn at 120, are stretched to the song's tempo while the
// jump keeps its fixed second, and they leave room for that between 100 and 140 bpm.
#include "SongBook.h"

namespace lb::assetgen {
namespace {

// Builds the song data that RenderSong turns into audio; nothing here makes sound itself. Each
// builder starts from the SongDef defaults and assigns only what differs, so a field it does not
// mention keeps the value from Song.h. Groove strings say what an instrument plays and the section
// flags say when, so a pattern is heard only where its flag is set. A section's lead is an index
// into the same song's phrases, which makes their order matter.
Adsr Env(double a, double d, double s, double r) { return Adsr{a, d, s, r}; }

SongDef NeonRun() {
  SongDef s;
  s.id = "neon-run";
  s.title = "Neon Run";
  s.keyName = "A minor";
  s.bpm = 120;
  s.rootMidi = 69;
  s.scale = Scale::Minor;
  // One entry per bar, repeating every four. Folded into the window that starts at padLow 55, the
  // first bar's chord is 57, 60, 64 and the second's 57, 60, 65, so RenderPads holds two notes on
  // and strikes only 65 anew.
  s.chords = {0, 5, 2, 6};  // Am F C G
  s.padLow = 55;
  s.bassMidi = 45;
  // Positional, in Groove's order: kick, clap, snare, hat, openHat, bass, arp. An empty string is
  // all rests. Three chord tones over two octaves give six arp notes, so digits above 5 would wrap
  // round to the low ones.
  s.groove = {"X...X...X...X...", "....X.......X...", "", "xgxgxgxgxgxgxgxg",
              "..x...x...x...x.", "..x-..x-..x-..xo", "0241324102413542"};
  // Four bars and eight bars of 16 characters, matching the sections that play them; RenderLead
  // repeats a phrase that is too short and cuts one that is too long.
  s.phrases = {
      "4--4--3-2---0-2-0-------..2-4-5-4--4--6-4---2---3-------1---a---",
      "7--7--4-6--7--9-9--7--5-7-------6--6--4-6--7--9-8--6--3-6-------"
      "7--7--4-6--7--9-9--7--5-7---5-4-4--4--2-4--6--9-8--A--8-7-------"};
  s.mix.bass = 0.4f;
  s.bass = {.wave = Wave::Saw, .sub = 0.75f, .amp = Env(0.003, 0.15, 0.7, 0.05), .cutoff = 380,
            .resonance = 0.9, .envAmount = 900, .envDecay = 0.09};
  s.pad = {.wave = Wave::Saw, .unison = 7, .spreadCents = 28, .width = 0.8f,
           .amp = Env(0.35, 0.5, 0.85, 0.6), .cutoff = 2400, .resonance = 0.7};
  s.arp = {.wave = Wave::Saw, .waveB = Wave::Square, .mixB = 0.5f, .unison = 2, .spreadCents = 8,
           .width = 0.4f, .amp = Env(0.002, 0.18, 0.0, 0.1), .cutoff = 900, .resonance = 1.1,
           .envAmount = 4200, .envDecay = 0.08};
  s.lead = {.wave = Wave::Saw, .waveB = Wave::Square, .mixB = 0.5f, .intervalB = 12, .unison = 3,
            .spreadCents = 14, .width = 0.3f, .amp = Env(0.008, 0.3, 0.75, 0.18), .cutoff = 3200,
            .resonance = 0.8, .envAmount = 1500, .envDecay = 0.25, .vibratoHz = 5.5,
            .vibratoCents = 18, .vibratoDelay = 0.25};
  // The pad is on by default, hence absent from the flags. The sections add up to 48 bars and
  // SongSeconds adds one for the tail: 49 bars of 2 s are 98 s.
  s.sections = {
      {.bars = 4, .arp = true, .cutoffFrom = 0.2, .cutoffTo = 0.4},
      {.bars = 4, .kick = true, .hats = true, .arp = true, .cutoffFrom = 0.4, .cutoffTo = 0.7},
      {.bars = 4, .kick = true, .clap = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .cutoffFrom = 0.7, .cutoffTo = 1.0},
      {.bars = 4, .kick = true, .clap = true, .hats = true, .bass = true, .arp = true, .lead = 0,
       .cutoffFrom = 0.7, .cutoffTo = 1.0},
      {.bars = 4, .hats = true, .bass = true, .arp = true, .lead = 0, .roll = true, .riser = true,
       .cutoffFrom = 0.6, .cutoffTo = 1.8},
      {.bars = 8, .kick = true, .clap = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 1, .drop = true, .cutoffFrom = 1.4, .cutoffTo = 1.4},
      {.bars = 4, .arp = true, .lead = 0, .cutoffFrom = 0.4, .cutoffTo = 0.7},
      {.bars = 4, .hats = true, .bass = true, .arp = true, .roll = true, .riser = true,
       .cutoffFrom = 0.7, .cutoffTo = 1.8},
      {.bars = 8, .kick = true, .clap = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 1, .drop = true, .cutoffFrom = 1.4, .cutoffTo = 1.4},
      {.bars = 4, .kick = true, .hats = true, .arp = true, .fadeOut = true, .cutoffFrom = 1.0,
       .cutoffTo = 0.3},
  };
  // RenderPart derives a separate noise stream for each part from this, so a fixed value gives the
  // same samples on each render.
  s.seed = 0x4E454F4E;
  return s;
}

SongDef SunsetLanes() {
  SongDef s;
  s.id = "sunset-lanes";
  s.title = "Sunset Lanes";
  s.keyName = "F major";
  s.bpm = 112;
  s.rootMidi = 65;
  s.scale = Scale::Major;
  // Delays the odd sixteenths by (0.58 - 0.5) * 2 = 0.16 of a step, about 21 ms at this tempo.
  // Rolls ignore it: RenderRoll places its hits on the straight grid.
  s.swing = 0.58;
  s.chords = {0, 4, 5, 3};  // Fmaj7 C7 Dm7 Bbmaj7
  s.sevenths = true;
  s.padLow = 53;
  // RenderBass drops a root more than 7 semitones above this by an octave: C lands on 48 and
  // stays, while D would be 50 and becomes 38.
  s.bassMidi = 41;
  // The backbeat is in the snare string and the clap string is empty, so the sections set .snare;
  // .clap would add nothing.
  s.groove = {"X.....x.X.....x.", "", "....X..g....X.g.", "x.xgx.x.x.xgx.xg",
              "..............x.", "x--.x-.ox--.5-.x", "0.2.1.3.2.4.3.5."};
  s.phrases = {
      "4-2-4-5-4---2---1-----4-6---4---5-4-2-0-2---4---3-------2-1-0---",
      "9-----7-9-B-9-7-8-----6-8-B-8-6-7-----5-7-9-7-5-7-6-5-3-5-------"};
  s.bass = {.wave = Wave::Square, .sub = 1.0f, .amp = Env(0.004, 0.2, 0.6, 0.06), .cutoff = 300,
            .resonance = 1.2, .envAmount = 700, .envDecay = 0.12};
  s.pad = {.wave = Wave::Saw, .waveB = Wave::Triangle, .mixB = 0.8f, .unison = 5,
           .spreadCents = 18, .width = 0.7f, .amp = Env(0.25, 0.6, 0.8, 0.5), .cutoff = 1500,
           .resonance = 0.6};
  s.arp = {.wave = Wave::Triangle, .waveB = Wave::Square, .mixB = 0.3f, .amp = Env(0.002, 0.25, 0.0, 0.12),
           .cutoff = 1800, .resonance = 0.9, .envAmount = 3000, .envDecay = 0.12};
  s.lead = {.wave = Wave::Pulse25, .waveB = Wave::Square, .mixB = 0.25f, .intervalB = 12,
            .amp = Env(0.004, 0.12, 0.6, 0.08), .cutoff = 5000, .resonance = 0.7,
            .vibratoHz = 6.0, .vibratoCents = 12, .vibratoDelay = 0.18, .glideSemitones = -1,
            .glideTime = 0.03};
  s.kick = {.startHz = 140, .endHz = 55, .pitchTau = 0.035, .decay = 0.26, .drive = 1.5, .click = 0.2};
  s.mix.bass = 0.42f;
  s.snareTone = 205;
  s.snareDecay = 0.14;
  s.mix.snare = 0.6f;
  s.mix.padDuck = 0.55f;
  s.reverb = {.size = 0.7, .damping = 0.5, .preDelay = 0.025};
  // Both phrases are four bars long, so the eight-bar sections play theirs twice.
  s.sections = {
      {.bars = 4, .hats = true, .arp = true, .cutoffFrom = 0.3, .cutoffTo = 0.7},
      {.bars = 8, .kick = true, .snare = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 0, .cutoffFrom = 0.8, .cutoffTo = 1.0},
      {.bars = 4, .hats = true, .bass = true, .arp = true, .roll = true, .riser = true,
       .cutoffFrom = 0.7, .cutoffTo = 1.6},
      {.bars = 8, .kick = true, .snare = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 1, .drop = true, .cutoffFrom = 1.3, .cutoffTo = 1.3},
      {.bars = 4, .arp = true, .lead = 0, .cutoffFrom = 0.5, .cutoffTo = 0.8},
      {.bars = 8, .kick = true, .snare = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 1, .drop = true, .cutoffFrom = 1.3, .cutoffTo = 1.3},
      {.bars = 4, .kick = true, .snare = true, .hats = true, .fadeOut = true, .cutoffFrom = 1.0,
       .cutoffTo = 0.4},
  };
  s.seed = 0x53554E53;
  return s;
}

SongDef PulseDrive() {
  SongDef s;
  s.id = "pulse-drive";
  s.title = "Pulse Drive";
  s.keyName = "E minor";
  s.bpm = 128;
  s.rootMidi = 64;
  s.scale = Scale::Minor;
  s.chords = {0, 5, 6, 4};  // Em C D Bm
  s.padLow = 52;
  s.bassMidi = 40;
  // The bass rests on steps 0, 4, 8 and 12, where the kick lands, and ends each bar an octave up.
  s.groove = {"X...X...X...X...", "....X.......X...", "", "gxXxgxXxgxXxgxXx",
              "..x...x...x...x.", ".xxx.xxx.xxx.xxo", "0241524102415241"};
  s.phrases = {
      "4-------2---0---2-------4---7---8-------6---3---4-----------3-1-",
      "7--7--4-9--7--4-7--7--4-9--B--9-8--8--6-A--8--6-6--6--4-8--6--B-"};
  s.bass = {.wave = Wave::Saw, .sub = 0.6f, .amp = Env(0.002, 0.08, 0.6, 0.03), .cutoff = 600,
            .resonance = 1.0, .envAmount = 1800, .envDecay = 0.05};
  s.pad = {.wave = Wave::Saw, .unison = 7, .spreadCents = 35, .width = 0.9f,
           .amp = Env(0.02, 0.3, 0.9, 0.2), .cutoff = 3000, .resonance = 0.7};
  s.arp = {.wave = Wave::Square, .unison = 2, .spreadCents = 10, .width = 0.5f,
           .amp = Env(0.002, 0.12, 0.0, 0.08), .cutoff = 1200, .resonance = 1.3, .envAmount = 5000,
           .envDecay = 0.06};
  s.lead = {.wave = Wave::Saw, .unison = 5, .spreadCents = 20, .width = 0.5f,
            .amp = Env(0.005, 0.2, 0.8, 0.12), .cutoff = 4500, .resonance = 0.8, .envAmount = 2000,
            .envDecay = 0.15, .vibratoHz = 5.0, .vibratoCents = 10, .vibratoDelay = 0.3};
  s.kick = {.startHz = 170, .endHz = 48, .pitchTau = 0.03, .decay = 0.24, .drive = 2.0, .click = 0.35};
  s.mix.pad = 0.17f;
  // Each full kick pulls the pad down to 1 - 0.85 = 0.15 of its level, against 0.25 with the
  // default depth.
  s.mix.padDuck = 0.85f;
  s.reverb = {.size = 0.85, .damping = 0.35, .preDelay = 0.015};
  // The builds have no kick, so Duck leaves the bass and pad at full level until the drop. The
  // fading section has to come last, as Master keeps the mix at zero after it: here it runs from
  // 82.5 s to 90 s.
  s.sections = {
      {.bars = 8, .kick = true, .hats = true, .arp = true, .cutoffFrom = 0.3, .cutoffTo = 0.6},
      {.bars = 8, .kick = true, .clap = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 0, .cutoffFrom = 0.6, .cutoffTo = 1.0},
      {.bars = 4, .bass = true, .arp = true, .lead = 0, .roll = true, .riser = true,
       .cutoffFrom = 0.8, .cutoffTo = 1.8},
      {.bars = 8, .kick = true, .clap = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 1, .drop = true, .cutoffFrom = 1.4, .cutoffTo = 1.4},
      {.bars = 4, .arp = true, .lead = 0, .cutoffFrom = 0.4, .cutoffTo = 0.8},
      {.bars = 4, .hats = true, .bass = true, .arp = true, .roll = true, .riser = true,
       .cutoffFrom = 0.8, .cutoffTo = 1.8},
      {.bars = 8, .kick = true, .clap = true, .hats = true, .openHats = true, .bass = true,
       .arp = true, .lead = 1, .drop = true, .cutoffFrom = 1.4, .cutoffTo = 1.4},
      {.bars = 4, .kick = true, .hats = true, .fadeOut = true, .cutoffFrom = 1.0, .cutoffTo = 0.3},
  };
  s.seed = 0x50554C53;
  return s;
}

}  // namespace

// Each call builds new definitions that the caller owns, so changing one does not affect the next
// call.
std::vector<SongDef> SongBook() { return {NeonRun(), SunsetLanes(), PulseDrive()}; }

}  // namespace lb::assetgen
