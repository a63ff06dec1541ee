// Sound for the host to play and to show the plug-in: a WAV or Ogg Vorbis
// file decoded into memory, or a synthetic kick drum at a known tempo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vishost {

struct AudioClip {
  int sampleRate = 44100;
  std::vector<int16_t> samples;  // interleaved stereo (mono files are doubled)
  bool loops = false;            // the beat loops; a file plays once
  size_t Frames() const { return samples.size() / 2; }
  // The stereo sample pair at `frame`: silence before the start and, unless
  // the clip loops, after its end.
  void At(int64_t frame, int16_t* left, int16_t* right) const;
};

// Decodes a RIFF/WAVE file (PCM, 8 or 16 bits, 1 or 2 channels) or an Ogg
// Vorbis file (told apart by their first bytes). False with a one-line
// reason in `error`.
bool DecodeAudio(const std::vector<uint8_t>& bytes, AudioClip* clip, std::string* error);
bool LoadAudioFile(const std::string& path, AudioClip* clip, std::string* error);

// A minute of kick drums at `bpm` beats a minute, looping: a minute holds a
// whole number of beats at any whole tempo, so the loop keeps the beat.
// Kicks fall half-way between the beats of the minute, so the first comes
// half a beat in; KickTimeMs gives each kick's time.
AudioClip MakeBeatClip(int bpm, int sampleRate = 44100);
double KickTimeMs(int bpm, int index);  // index 0 is the first kick

}  // namespace vishost
