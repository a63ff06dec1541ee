/*
 * Turns WAV or Ogg Vorbis bytes into an in-memory AudioClip of interleaved 16-bit stereo, and
 * synthesizes a looping kick-drum clip. DecodeAudio clears the clip, picks a decoder by the file's
 * first bytes, and hands off to DecodeWav, which walks RIFF chunks, or DecodeVorbis, which uses
 * stb_vorbis. Both decoders write mono as two equal channels. LoadAudioFile reads the whole file
 * before decoding and puts the path in front of any error. AudioClip::At reads frames back,
 * wrapping for looping clips and giving silence outside the clip.
 */
#include "audio_clip.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <fstream>
#include <iterator>

// stb_vorbis (Debian's libstb-dev) decodes Ogg Vorbis; this file holds its
// implementation, without its stdio entry points.
#define STB_VORBIS_NO_STDIO
#include "stb_vorbis.h"

namespace vishost {
namespace {

constexpr double kPi = 3.14159265358979323846;

// p[3] is widened before the shift so its top bit is not shifted into int's sign bit.
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// format, bits and channels stay 0 until a fmt chunk is read; sampleRate is written into the clip
// as soon as that chunk is seen.
bool DecodeWav(const std::vector<uint8_t>& bytes, AudioClip* clip, std::string* error) {
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  int channels = 0, bits = 0, format = 0;
  const uint8_t* pcm = nullptr;
  size_t pcmSize = 0;
  // Chunks follow the 12-byte RIFF header, each padded to an even size.
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t length = Le32(data + at + 4);
    const uint8_t* body = data + at + 8;
    const size_t available = size - at - 8;
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      // A fmt chunk too short for its 16 fields ends the walk; if none came before, format stays 0
      // and the "no format chunk" error follows.
      if (length < 16 || available < 16) break;
      format = Le16(body);
      channels = Le16(body + 2);
      clip->sampleRate = static_cast<int>(Le32(body + 4));
      bits = Le16(body + 14);
      // WAVE_FORMAT_EXTENSIBLE carries its real format in a GUID.
      if (format == 0xFFFE && length >= 26 && available >= 26) format = Le16(body + 24);
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      pcm = body;
      // A data chunk claiming 1000 bytes with 600 left is read as 600 bytes.
      pcmSize = length < available ? length : available;  // a cut-off file plays what it has
      break;
    }
    // A chunk longer than the bytes left ends the walk rather than stepping past the end.
    if (length > available) break;
    // An odd length skips a pad byte: a 9-byte chunk moves the next header 18 bytes on.
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  if (format == 0) {
    *error = "the WAV file has no format chunk";
    return false;
  }
  if (format != 1 || (bits != 8 && bits != 16) || (channels != 1 && channels != 2)) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "the WAV file holds format %d, %d bits, %d channels; only 8- or 16-bit PCM "
                  "in mono or stereo plays",
                  format, bits, channels);
    *error = text;
    return false;
  }
  if (clip->sampleRate < 8000 || clip->sampleRate > 192000) {
    *error = "the WAV file's sample rate " + std::to_string(clip->sampleRate) + " is not playable";
    return false;
  }
  if (pcm == nullptr) {
    *error = "the WAV file has no data chunk";
    return false;
  }
  // Stereo 16-bit gives 4 bytes a frame, mono 8-bit gives 1; a trailing partial frame is dropped.
  const size_t frameBytes = static_cast<size_t>(channels * bits / 8);
  const size_t frames = pcmSize / frameBytes;
  clip->samples.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      // For mono the channel offset is 0, so both outputs read the same sample.
      const uint8_t* p = pcm + i * frameBytes + (channels == 2 ? c : 0) * (bits / 8);
      const int16_t value =
          bits == 8 ? static_cast<int16_t>((p[0] - 128) * 256) : static_cast<int16_t>(Le16(p));
      clip->samples[i * 2 + c] = value;
    }
  }
  return true;
}

bool DecodeVorbis(const std::vector<uint8_t>& bytes, AudioClip* clip, std::string* error) {
  int channels = 0, rate = 0;
  short* output = nullptr;
  // stb_vorbis returns the frame count and a malloc'd interleaved buffer, freed below with
  // std::free.
  const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()),
                                              &channels, &rate, &output);
  if (frames < 0 || output == nullptr) {
    *error = "the Ogg file does not decode as Vorbis";
    return false;
  }
  clip->sampleRate = rate;
  clip->samples.resize(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    clip->samples[i * 2] = output[i * channels];
    // Mono repeats channel 0; with more than two channels only the first two are kept.
    clip->samples[i * 2 + 1] = output[i * channels + (channels > 1 ? 1 : 0)];
  }
  std::free(output);
  // Checked after copying, so a rejected stream still leaves its samples in the clip.
  if (channels < 1 || rate < 8000 || rate > 192000) {
    *error = "the Ogg file's stream is not playable";
    return false;
  }
  return true;
}

}  // namespace

void AudioClip::At(int64_t frame, int16_t* left, int16_t* right) const {
  const int64_t count = static_cast<int64_t>(Frames());
  // The double modulo wraps negatives too: with 100 frames, frame -1 becomes 99.
  if (count > 0 && loops) frame = ((frame % count) + count) % count;
  if (frame < 0 || frame >= count) {
    *left = *right = 0;
    return;
  }
  *left = samples[static_cast<size_t>(frame) * 2];
  *right = samples[static_cast<size_t>(frame) * 2 + 1];
}

bool DecodeAudio(const std::vector<uint8_t>& bytes, AudioClip* clip, std::string* error) {
  *clip = AudioClip();
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
    return DecodeWav(bytes, clip, error);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    return DecodeVorbis(bytes, clip, error);
  *error = "not a WAV or Ogg Vorbis file";
  return false;
}

bool LoadAudioFile(const std::string& path, AudioClip* clip, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // Reading to the end sets eof as well as fail; only a failure without eof, such as a file that
  // would not open, is an error.
  if (!in.good() && !in.eof()) {
    *error = "cannot read " + path;
    return false;
  }
  if (!DecodeAudio(bytes, clip, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

double KickTimeMs(int bpm, int index) {
  // Kicks sit half a beat late: at 120 bpm, index 0 is at 250 ms and index 1 at 750 ms.
  return 60000.0 * (index + 0.5) / bpm;
}

AudioClip MakeBeatClip(int bpm, int sampleRate) {
  AudioClip clip;
  clip.sampleRate = sampleRate;
  clip.loops = true;
  const size_t frames = static_cast<size_t>(sampleRate) * 60;
  clip.samples.assign(frames * 2, 0);
  // A kick: a sine falling from 110 Hz to 45 Hz, dying away in about 0.15 s,
  // over a quiet hi-hat-like hiss between the kicks.
  const double beatFrames = 60.0 * sampleRate / bpm;
  uint32_t noise = 1;
  for (size_t i = 0; i < frames; ++i) {
    // The half-beat shift puts each kick's start where KickTimeMs says: at 120 bpm and 44100 Hz,
    // beatFrames is 22050 and frame 11025 gives sinceBeat 0.
    const double sinceBeat = std::fmod(static_cast<double>(i) + beatFrames / 2, beatFrames);
    const double t = sinceBeat / sampleRate;
    // The integral of a frequency 45 + 65*exp(-t/0.03) Hz, so the pitch glides from 110 Hz to 45
    // Hz with a 30 ms time constant.
    const double phase = 2 * kPi * (45.0 * t + (110.0 - 45.0) * 0.03 * (1 - std::exp(-t / 0.03)));
    double value = 0.9 * std::exp(-t / 0.12) * std::sin(phase);
    // A linear congruential generator; noise >> 8 lies in [0, 2^24), so dividing by 2^23 and
    // subtracting 1 gives [-1, 1).
    noise = noise * 1664525u + 1013904223u;
    value += 0.01 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
    // The peak stays below 0.9 + 0.01 of full scale, so the int16 conversion cannot overflow.
    const int16_t sample = static_cast<int16_t>(std::lround(value * 32767.0));
    clip.samples[i * 2] = clip.samples[i * 2 + 1] = sample;
  }
  return clip;
}

}  // namespace vishost
