// Timing figures, the synthetic signal and the capture file format.
#include <gtest/gtest.h>

#include <cstring>

#include "bmp_file.h"
#include "synthetic_signal.h"
#include "timing_stats.h"

namespace vishost {
namespace {

TEST(TimingStats, NearestRankPercentiles) {
  std::vector<double> samples;
  for (int i = 100; i >= 1; --i) samples.push_back(i);  // unsorted on purpose
  TimingSummary summary = Summarize(samples);
  EXPECT_EQ(summary.count, 100u);
  EXPECT_EQ(summary.medianMs, 50);
  EXPECT_EQ(summary.p99Ms, 99);
  EXPECT_EQ(summary.maxMs, 100);
  // One slow call among few shows in the 99th percentile.
  EXPECT_EQ(Percentile({1, 1, 1, 9}, 99), 9);
  EXPECT_EQ(Percentile({5}, 50), 5);
  EXPECT_EQ(Summarize({}).count, 0u);
  EXPECT_EQ(Summarize({}).p99Ms, 0);
}

// Wine's "peak" is the current figure: the samples' largest must win over a
// smaller system peak, and a larger system peak (Windows keeps a true one)
// over the samples.
TEST(MemoryFigures, KeepTheLargestOfSamplesAndSystemPeaks) {
  MemoryFigures memory;
  memory.Sample(300, 40);
  memory.Sample(500, 20);
  memory.Sample(100, 60);
  EXPECT_EQ(memory.samples, 3);
  EXPECT_EQ(memory.peakPrivate, 500u);
  EXPECT_EQ(memory.peakWorkingSet, 60u);
  memory.TakeSystemPeaks(100, 100);
  EXPECT_EQ(memory.peakPrivate, 500u);
  EXPECT_EQ(memory.peakWorkingSet, 100u);
  memory.TakeSystemPeaks(uint64_t{3} << 31, 0);
  EXPECT_EQ(memory.peakPrivate, uint64_t{3} << 31);
  EXPECT_EQ(memory.peakWorkingSet, 100u);
  EXPECT_EQ(memory.samples, 3);
}

TEST(SyntheticSignal, MovesFromCallToCallAndFillsBothChannels) {
  unsigned char spectrumA[2][kVisSamples], waveformA[2][kVisSamples];
  unsigned char spectrumB[2][kVisSamples], waveformB[2][kVisSamples];
  FillSyntheticSignal(1000, spectrumA, waveformA);
  FillSyntheticSignal(1025, spectrumB, waveformB);
  EXPECT_NE(std::memcmp(waveformA, waveformB, sizeof waveformA), 0);
  EXPECT_NE(std::memcmp(spectrumA, spectrumB, sizeof spectrumA), 0);
  EXPECT_NE(std::memcmp(waveformA[0], waveformA[1], kVisSamples), 0);
  // Signed samples around silence, both polarities, never clipped at -128.
  int positive = 0, negative = 0;
  for (int i = 0; i < kVisSamples; ++i) {
    auto sample = static_cast<signed char>(waveformA[0][i]);
    positive += sample > 8;
    negative += sample < -8;
    EXPECT_GT(sample, -128);
  }
  EXPECT_GT(positive, 50);
  EXPECT_GT(negative, 50);
  // The same moment gives the same data.
  FillSyntheticSignal(1000, spectrumB, waveformB);
  EXPECT_EQ(std::memcmp(waveformA, waveformB, sizeof waveformA), 0);
}

TEST(BmpFile, RowsArePaddedAndReadBack) {
  BgrImage image;
  image.width = 3;
  image.height = 2;
  for (int i = 0; i < 18; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 7));
  std::vector<uint8_t> bytes = EncodeBmp24(image);
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);  // 9 pixel bytes + 3 padding per row
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[10], 54);
  EXPECT_EQ(bytes[54 + 9], 0);       // padding
  EXPECT_EQ(bytes[54 + 12], 9 * 7);  // second row starts after the padding
  BgrImage back;
  std::string error;
  ASSERT_TRUE(DecodeBmp24(bytes, &back, &error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(BmpFile, RefusesWhatItDoesNotRead) {
  BgrImage image;
  image.width = 4;
  image.height = 4;
  image.pixels.assign(48, 200);
  std::vector<uint8_t> good = EncodeBmp24(image);
  BgrImage out;
  std::string error;
  std::vector<uint8_t> shortFile(good.begin(), good.end() - 1);
  EXPECT_FALSE(DecodeBmp24(shortFile, &out, &error));
  EXPECT_EQ(error, "file shorter than its pixel rows");
  std::vector<uint8_t> eightBit = good;
  eightBit[28] = 8;
  EXPECT_FALSE(DecodeBmp24(eightBit, &out, &error));
  EXPECT_FALSE(DecodeBmp24({'B', 'M'}, &out, &error));
}

}  // namespace
}  // namespace vishost
