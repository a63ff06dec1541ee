// The host's music: WAV and Ogg Vorbis decoding, the waveform and spectrum
// bytes it writes for the plug-in, and the synthetic kick drum, whose beats
// the plug-in's music follower must find where the host put them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "anim/music_follower.h"
#include "audio_clip.h"
#include "audio_feed.h"
#include "host_options.h"
#include "support/test_support.h"

namespace vishost {
namespace {

void Put16(std::vector<uint8_t>* out, int value) {
  out->push_back(static_cast<uint8_t>(value & 0xff));
  out->push_back(static_cast<uint8_t>((value >> 8) & 0xff));
}
void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, static_cast<int>(value & 0xffff));
  Put16(out, static_cast<int>(value >> 16));
}

// A PCM WAV file; `pcm` are the data chunk's bytes.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits,
                         const std::vector<uint8_t>& pcm) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  Put32(&out, static_cast<uint32_t>(4 + 8 + 16 + 8 + 4 + 8 + pcm.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T'});
  Put32(&out, 4);
  out.insert(out.end(), {'I', 'N', 'F', 'O'});  // a chunk to skip
  out.insert(out.end(), {'f', 'm', 't', ' '});
  Put32(&out, 16);
  Put16(&out, format);
  Put16(&out, channels);
  Put32(&out, static_cast<uint32_t>(rate));
  Put32(&out, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(&out, channels * bits / 8);
  Put16(&out, bits);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(&out, static_cast<uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

// `seconds` of a sine at `hz` and `amplitude` (share of full scale), 16-bit.
std::vector<uint8_t> SinePcm(double hz, double amplitude, int rate, int channels, double seconds) {
  std::vector<uint8_t> pcm;
  for (int i = 0; i < static_cast<int>(rate * seconds); ++i) {
    const int value = static_cast<int>(
        std::lround(amplitude * 32767 * std::sin(2 * 3.14159265358979323846 * hz * i / rate)));
    for (int c = 0; c < channels; ++c) Put16(&pcm, c == 0 ? value : -value);
  }
  return pcm;
}

TEST(HostAudio, DecodesPcmWavFilesAndRefusesOthersWithAReason) {
  AudioClip clip;
  std::string error;
  ASSERT_TRUE(DecodeAudio(Wav(1, 2, 22050, 16, {0x10, 0x00, 0xf0, 0xff, 0x00, 0x80, 0xff, 0x7f}),
                          &clip, &error))
      << error;
  EXPECT_EQ(clip.sampleRate, 22050);
  EXPECT_EQ(clip.samples, (std::vector<int16_t>{16, -16, -32768, 32767}));
  // 8-bit mono: unsigned samples around 128, doubled onto both channels.
  ASSERT_TRUE(DecodeAudio(Wav(1, 1, 8000, 8, {128, 255, 0}), &clip, &error)) << error;
  EXPECT_EQ(clip.samples, (std::vector<int16_t>{0, 0, 127 << 8, 127 << 8, -32768, -32768}));
  // A cut-off data chunk plays what it has.
  std::vector<uint8_t> cut = Wav(1, 2, 44100, 16, SinePcm(440, 0.5, 44100, 2, 0.01));
  cut.resize(cut.size() - 6);
  ASSERT_TRUE(DecodeAudio(cut, &clip, &error)) << error;
  EXPECT_EQ(clip.Frames(), 441u - 2u);
  // Past the end a clip is silent; a looping one starts again.
  int16_t left = 1, right = 1;
  clip.At(-1, &left, &right);
  EXPECT_EQ(left, 0);
  clip.At(100000, &left, &right);
  EXPECT_EQ(right, 0);

  struct Bad {
    std::vector<uint8_t> bytes;
    const char* reason;
  } bad[] = {
      {Wav(3, 2, 44100, 32, {0, 0, 0, 0}), "format 3, 32 bits"},
      {Wav(1, 6, 44100, 16, {}), "6 channels"},
      {Wav(1, 2, 1000, 16, {}), "sample rate 1000"},
      {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"},
      {{'O', 'g', 'g', 'S', 1, 2, 3}, "does not decode"},
      {{'B', 'M', 0, 0}, "not a WAV or Ogg Vorbis file"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.reason);
    EXPECT_FALSE(DecodeAudio(b.bytes, &clip, &error));
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
  }
  EXPECT_FALSE(LoadAudioFile("no/such/file.wav", &clip, &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// The bin a tone's peak falls in, and its byte, for one channel.
int PeakBin(const unsigned char row[kVisSamples]) {
  int peak = 0;
  for (int i = 1; i < kVisSamples; ++i)
    if (row[i] > row[peak]) peak = i;
  return peak;
}

TEST(HostAudio, FeedsWaveformAndSpectrumBytesAsThePlayerDoes) {
  AudioClip clip;
  std::string error;
  ASSERT_TRUE(DecodeAudio(Wav(1, 2, 44100, 16, SinePcm(1000, 0.5, 44100, 2, 1.0)), &clip, &error));
  AudioFeed feed;
  unsigned char spectrum[2][kVisSamples], waveform[2][kVisSamples];
  feed.Fill(clip, 500.0, spectrum, waveform);
  // Waveform: the 576 samples from 0.5 s on, top 8 bits, signed.
  for (int i = 0; i < kVisSamples; i += 37) {
    const int16_t left = clip.samples[(22050 + i) * 2];
    EXPECT_EQ(static_cast<signed char>(waveform[0][i]), left >> 8) << i;
    EXPECT_EQ(static_cast<signed char>(waveform[1][i]), clip.samples[(22050 + i) * 2 + 1] >> 8);
  }
  // Spectrum: 1 kHz at 44100 / 1152 Hz a bin peaks in bin 26; half scale
  // reads 255 * sqrt(0.5) there, give or take the window's spread.
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(PeakBin(spectrum[c]), 26);
    EXPECT_NEAR(spectrum[c][26], 180, 25);
    EXPECT_LT(spectrum[c][5], 10);
    EXPECT_LT(spectrum[c][100], 10);
  }
  // Another player's scale: linear in the amplitude, here x 5 (half scale
  // stops at 255; a tenth of half scale reads 255 * 5 * 0.05).
  AudioFeed linear;
  linear.SetLinearGain(5.0f);
  unsigned char linearSpectrum[2][kVisSamples], linearWaveform[2][kVisSamples];
  linear.Fill(clip, 500.0, linearSpectrum, linearWaveform);
  EXPECT_EQ(linearSpectrum[0][26], 255);
  EXPECT_EQ(std::memcmp(linearWaveform, waveform, sizeof waveform), 0);
  AudioClip quiet = clip;
  for (int16_t& sample : quiet.samples) sample = static_cast<int16_t>(sample / 10);
  linear.Fill(quiet, 500.0, linearSpectrum, linearWaveform);
  EXPECT_NEAR(linearSpectrum[0][26], 255 * 5 * 0.05, 12);
  EXPECT_LT(linearSpectrum[0][100], 3);
  // After the end of a file: silence.
  feed.Fill(clip, 2000.0, spectrum, waveform);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kVisSamples; ++i) {
      ASSERT_EQ(spectrum[c][i], 0);
      ASSERT_EQ(waveform[c][i], 0);
    }
}

#if !defined(_WIN32)
TEST(HostAudio, DecodesOggVorbisFromAPackagedEncoder) {
  kelvara::testing::TempFolder folder;
  const std::vector<uint8_t> wav = Wav(1, 2, 44100, 16, SinePcm(1000, 0.5, 44100, 2, 1.0));
  const std::string wavPath = folder.Write("tone.wav", std::string(wav.begin(), wav.end()));
  const std::string oggPath = folder.path() + "/tone.ogg";
  const std::string command = "oggenc -Q -o '" + oggPath + "' '" + wavPath + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "oggenc (vorbis-tools) is needed";
  AudioClip clip;
  std::string error;
  ASSERT_TRUE(LoadAudioFile(oggPath, &clip, &error)) << error;
  EXPECT_EQ(clip.sampleRate, 44100);
  EXPECT_NEAR(static_cast<double>(clip.Frames()), 44100.0, 100.0);
  AudioFeed feed;
  unsigned char spectrum[2][kVisSamples], waveform[2][kVisSamples];
  feed.Fill(clip, 500.0, spectrum, waveform);
  EXPECT_EQ(PeakBin(spectrum[0]), 26);
  EXPECT_EQ(PeakBin(spectrum[1]), 26);
}
#endif

// The kick drum through the feed, at the frame times of a 25 ms host: the
// follower finds every kick, each within one frame, and no other beat.
TEST(HostAudio, TheFollowerFindsTheSyntheticKickWhereTheHostPutIt) {
  // Frames on the host's 2 ms latency, and on an odd phase that splits
  // kicks between two frames' audio.
  for (double phase : {2.0, 13.0}) {
    for (int bpm : {90, 120, 174}) {
      SCOPED_TRACE(::testing::Message() << bpm << " BPM, phase " << phase);
      const AudioClip clip = MakeBeatClip(bpm);
      AudioFeed feed;
      kelvara::MusicFollower follower;
      unsigned char spectrum[2][kVisSamples], waveform[2][kVisSamples];
      std::vector<double> beats;
      for (int frame = 0; frame < 600; ++frame) {  // 15 s
        const double ms = frame * 25.0 + phase;
        feed.Fill(clip, ms, spectrum, waveform);
        follower.Feed(&spectrum[0][0], &waveform[0][0], static_cast<uint32_t>(ms));
        // Kicks near the end may fall past the last frame's audio: the
        // count stops at 14.5 s, between kicks at each of these tempos.
        if (follower.Beat() && ms < 14500.0 + 25.0) beats.push_back(ms);
      }
      int kicks = 0;
      while (KickTimeMs(bpm, kicks) < 14500.0) ++kicks;
      ASSERT_EQ(static_cast<int>(beats.size()), kicks);
      for (int k = 0; k < kicks; ++k) {
        // The waveform block starting at the frame's moment runs 13 ms; the
        // spectrum's window reaches 13 ms before it and 13 ms after.
        EXPECT_GE(beats[k], KickTimeMs(bpm, k) - 26.1) << k;
        EXPECT_LE(beats[k], KickTimeMs(bpm, k) + 25.0) << k;
      }
    }
  }
}

// White noise through the feed: steady, it gives no beat; when it jumps
// from quiet to loud and stays, at most the one beat of the jump.
TEST(HostAudio, NoiseAndALevelJumpGiveNoRunOfBeats) {
  AudioClip clip;
  uint32_t state = 99;
  for (int i = 0; i < 44100 * 10; ++i) {
    state = state * 1664525u + 1013904223u;
    const double white = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    const double gain = i < 44100 * 5 ? 0.1 : 0.6;
    const int16_t sample = static_cast<int16_t>(std::lround(white * gain * 32767.0));
    clip.samples.push_back(sample);
    clip.samples.push_back(sample);
  }
  AudioFeed feed;
  kelvara::MusicFollower follower;
  unsigned char spectrum[2][kVisSamples], waveform[2][kVisSamples];
  std::vector<double> beats;
  for (int frame = 0; frame < 396; ++frame) {
    const double ms = frame * 25.0 + 2.0;
    feed.Fill(clip, ms, spectrum, waveform);
    follower.Feed(&spectrum[0][0], &waveform[0][0], static_cast<uint32_t>(ms));
    if (follower.Beat()) beats.push_back(ms);
  }
  ASSERT_LE(beats.size(), 1u);
  if (!beats.empty()) {
    EXPECT_GE(beats[0], 5000.0 - 26.0);
    EXPECT_LE(beats[0], 5000.0 + 25.0);
  }
  // The loudness is the loud noise's RMS (0.6 / sqrt 3) against a full-scale
  // sine's (1 / sqrt 2).
  EXPECT_NEAR(follower.Level(), 0.6 / std::sqrt(3.0) * std::sqrt(2.0), 0.05);
}

TEST(HostAudio, OptionsChooseTheMusic) {
  HostOptions options;
  std::string error;
  const char* beat[] = {"vishost", "--beat", "120", "--mute", "--trace-pixels", "p.dll"};
  ASSERT_TRUE(ParseHostOptions(6, beat, &options, &error)) << error;
  EXPECT_EQ(options.beatBpm, 120);
  EXPECT_TRUE(options.mute);
  EXPECT_TRUE(options.tracePixels);
  EXPECT_TRUE(options.audioPath.empty());
  const char* audio[] = {"vishost", "--audio", "song.ogg", "p.dll"};
  ASSERT_TRUE(ParseHostOptions(4, audio, &options, &error)) << error;
  EXPECT_EQ(options.audioPath, "song.ogg");
  EXPECT_EQ(options.beatBpm, 0);
  EXPECT_FALSE(options.mute);
  struct Bad {
    std::vector<const char*> args;
    const char* reason;
  } bad[] = {
      {{"vishost", "--beat", "0", "p.dll"}, "--beat takes a tempo of 1 to 600"},
      {{"vishost", "--beat", "601", "p.dll"}, "--beat takes a tempo of 1 to 600"},
      {{"vishost", "--beat", "12x", "p.dll"}, "not '12x'"},
      {{"vishost", "--audio"}, "--audio needs a value"},
      {{"vishost", "--audio", "a.wav", "--beat", "90", "p.dll"}, "cannot be used together"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.reason);
    EXPECT_FALSE(
        ParseHostOptions(static_cast<int>(b.args.size()), b.args.data(), &options, &error));
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vishost
