// Audio as the game sees it: clips loaded by resource path or file, channels (the game's audio
// sources) that play one clip plus overlapping one-shots, the spectrum of the mixed output and
// a recording of it, and the output device the engine ticks once per frame. Everything here is
// called from the main thread; the backend keeps its audio thread to itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lb {

/// Output format of the mixer: 48 kHz, stereo, 32-bit float, interleaved.
inline constexpr int kAudioOutputRate = 48000;
inline constexpr int kAudioOutputChannels = 2;
/// A spectrum pass reads this many of the latest output samples (left channel).
inline constexpr int kSpectrumWindowSize = 1024;
/// A spectrum pass gives this many magnitude bins, 46.875 Hz apart, from 0 Hz.
inline constexpr int kSpectrumBins = 512;

/// How a clip's samples are held: Auto streams clips longer than the mixer's threshold.
enum class ClipLoadMode { Auto, Decode, Stream };

class AudioClip {
public:
  virtual ~AudioClip() = default;
  /// The file name without folder and extension ("ButtonClick"); fixed for the clip's life.
  virtual const std::string& Name() const = 0;
  /// Length of the source in seconds.
  virtual double Length() const = 0;
  /// Sample rate of the source file in Hz (the mixer resamples to the output rate).
  virtual int SourceRate() const = 0;
  /// 1 for mono (played on both sides) or 2 for stereo.
  virtual int Channels() const = 0;
  /// True when the clip is read from its file while it plays instead of held decoded in memory.
  virtual bool IsStreamed() const = 0;
};

/// Clips are shared: a channel playing a clip keeps it alive.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

/// One audio source: a clip with loop, volume and mute, plus fire-and-forget one-shots.
class AudioChannel {
public:
  virtual ~AudioChannel() = default;
  /// Replaces the clip (null leaves the channel silent); stops the clip that was playing.
  virtual void SetClip(AudioClipPtr clip) = 0;
  /// The current clip, or null; the reference is valid until the next SetClip.
  virtual const AudioClipPtr& Clip() const = 0;
  /// Looping applies at once, also to the clip that is playing.
  virtual void SetLoop(bool loop) = 0;
  /// Whether the clip loops (false for a new channel).
  virtual bool Loop() const = 0;
  /// Volume in [0, 1] (out-of-range values are clamped); scales the clip and the one-shots.
  virtual void SetVolume(float volume) = 0;
  /// The volume as clamped (1 for a new channel).
  virtual float Volume() const = 0;
  /// A muted channel keeps playing (positions advance) but is not heard, one-shots included.
  virtual void SetMute(bool mute) = 0;
  /// Whether the channel is muted (false for a new channel).
  virtual bool Mute() const = 0;
  /// Plays the clip from its start; without a clip nothing plays.
  virtual void Play() = 0;
  /// Holds the clip where it is; nothing happens unless it is playing. One-shots go on.
  virtual void Pause() = 0;
  /// Continues a paused clip from where it was paused; nothing happens otherwise.
  virtual void Resume() = 0;
  /// Stops the clip and every one-shot of this channel; the position goes back to 0.
  virtual void Stop() = 0;
  /// True from Play until Stop, a Pause, or the end of a clip that does not loop.
  virtual bool IsPlaying() const = 0;
  /// Position of the clip in seconds (0 when stopped).
  virtual double Time() const = 0;
  /// Moves a playing or paused clip to `seconds` (clamped into the clip); ignored when stopped.
  virtual void SetTime(double seconds) = 0;
  /// Plays `clip` once on top of whatever the channel plays, at channel volume × volumeScale.
  virtual void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f) = 0;
};

/// The audio service: loading, channels, spectrum and recording. Main thread only.
class Audio {
public:
  virtual ~Audio() = default;
  /// Clip at a resource path without extension ("Music/Sfx/ButtonClick"), searched under each
  /// resource root as .ogg, .wav, .flac; null (logged) when absent, unreadable or escaping.
  virtual AudioClipPtr LoadResource(std::string_view path, ClipLoadMode mode = ClipLoadMode::Auto) = 0;
  /// Clip from a file path as given; null (logged) when the file is not readable audio.
  virtual AudioClipPtr LoadFile(const std::filesystem::path& path, ClipLoadMode mode = ClipLoadMode::Auto) = 0;
  /// An imported song, read by the installed song decoder (platform/SongFile.h) and always
  /// streamed, its samples scaled by `gain`; the clip is called `name`. `seconds` is the song's
  /// length as its analysis decoded it (0: the length the file states): the clip lasts exactly
  /// that, so the song loops where its analysed beats end (an MP3 states more than it decodes).
  /// Null (logged) when it cannot be played or the service plays no songs.
  virtual AudioClipPtr LoadSong(const std::filesystem::path& /*path*/, const std::string& /*name*/, float /*gain*/,
                                double /*seconds*/ = 0.0) {
    return nullptr;
  }
  /// A new channel owned by the caller; it must be destroyed before this service. Null (logged)
  /// when every channel is taken.
  virtual std::unique_ptr<AudioChannel> CreateChannel() = 0;
  /// Fills out[0..511] with the magnitude spectrum of the latest 1024 output samples (left),
  /// Blackman-Harris windowed, scaled so a sine of amplitude A centred on a bin reads A there.
  /// Returns the index (output frames since start) of the first frame after those read.
  virtual std::uint64_t GetSpectrum(float* out) = 0;
  /// Records all output as a 32-bit float stereo WAV, finished when the service is closed.
  /// Must be called before any output was produced; false (logged) otherwise or on failure.
  virtual bool StartRecording(const std::filesystem::path& path) = 0;
  /// Output frames produced since the service started.
  virtual std::uint64_t FramesOutput() const = 0;
};

/// Where the mixed output goes: a sound card, or nowhere at the pace of the game's frames.
class AudioDevice {
public:
  virtual ~AudioDevice() = default;
  /// Short name for the log ("sdl", "null").
  virtual const char* Name() const = 0;
  /// Called by the engine once at the end of every frame with that frame's duration in seconds.
  virtual void EndFrame(double frameSeconds) = 0;
  /// Stops or resumes the output (the engine's pause while the window is in the background).
  virtual void SetPaused(bool /*paused*/) {}
};

}  // namespace lb
