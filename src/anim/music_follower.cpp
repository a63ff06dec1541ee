#include "anim/music_follower.h"

#include <algorithm>
#include <cmath>

namespace kelvara {
namespace {

// The RMS of a full-scale sine in signed 8-bit samples: 127 / sqrt(2).
constexpr float kFullScaleRms = 89.8f;

// The pulse's bands: first bins of each, at 38 Hz a bin (the last ends at
// the row's end). Bin 0 (the DC and the lowest rumble) is left out.
constexpr int kBandEdges[MusicFollower::kBands + 1] = {1, 3, 5, 9, 17, 33, 65, 129, 257, 576};
// Rises in the bass count more: the kick drum marks the beat more often
// than the hi-hat does.
constexpr float kBandWeights[MusicFollower::kBands] = {3.0f, 3.0f, 2.0f, 1.0f, 1.0f,
                                                       1.0f, 1.0f, 1.0f, 1.0f};

// The onset statistics' memory, and the onset grid's (its autocorrelation
// and mean).
constexpr float kOnsetStatsMs = 3000.0f;
constexpr float kGridMemoryMs = 4000.0f;
// Onset strengths are sums of natural-log rises; these margins keep a frame
// whose bands barely moved (quantisation flicker, a steady sound) from
// counting however calm the music was before it.
constexpr float kOnsetMargin = 0.5f;       // an onset near a predicted beat
constexpr float kStrongMargin = 4.5f;      // a strong onset, without a pulse
constexpr float kStrongDeviations = 4.0f;  // ... and this many deviations up
constexpr float kOnsetDeviations = 2.0f;
constexpr float kClipDeviations = 2.0f;  // outliers count this far in the statistics
constexpr float kCellUnit = 0.1f;        // the deviation's floor for grid values
// A grid value counts at most this many deviations: in the first frames,
// before the statistics know the music, a hit can stand hundreds of
// deviations up, and its square would swamp the autocorrelation for many
// times the grid's memory, so the pulse would take half a minute to lock.
constexpr float kCellMost = 12.0f;
// The pulse holds while the period's score without the tempo weighting
// (its mean normalised autocorrelation over the range's mean, up to 1)
// stays above kLockOff, after rising above kLockOn; and only after two
// seconds of grid.
constexpr float kLockOn = 0.25f;
constexpr float kLockOff = 0.15f;
constexpr uint32_t kLockCells = 200;
// A rival period takes over when it scores this much better.
constexpr float kSwitchRatio = 1.15f;
// A rival phase takes over when its comb sums this much more: little at
// first, more with every beat the phase has held.
constexpr float kPhaseSwitchFirst = 1.1f;
constexpr float kPhaseSwitchStep = 0.05f;
constexpr float kPhaseSwitchRatio = 1.6f;
// The phase comb: periods looked back over, and the weight of each older one.
constexpr int kCombPeriods = 10;
constexpr float kCombDecay = 0.93f;
constexpr int kGuardCells = 4;
// Cells either side of a phase that count towards its mass.
constexpr int kMassCells = 1;
// An onset this far before the predicted time is taken as the beat.
constexpr float kSnapShare = 0.25f;
constexpr float kSnapMs = 70.0f;
// However the phase moves, beats come at least this share of a period apart.
constexpr float kRestShare = 0.6f;
// Slack for the frame's own lateness against its clock.
constexpr float kLateMs = 5.0f;
// Cells between choices of the tempo and the phase.
constexpr uint32_t kChoiceCells = 4;
// The pulse gives beats only while onsets keep coming: one within this many
// periods before.
constexpr float kAlivePeriods = 0.8f;
constexpr float kAliveMargin = 0.2f;
constexpr float kAliveShare = 0.25f;
// A frame whose whole spectrum lies this far (natural log) below its
// running mean is a hush: a third of the level or less. The level is the
// sum of the bytes themselves (plus one), with no unit a byte added as for
// the onsets, so that digital silence after quiet music is a hush as well.
constexpr float kHushDrop = 1.1f;
// How fast the beats' typical onset follows each new one.
constexpr float kBeatOnsetShare = 0.2f;
// A frame's value fills at most this many cells before it.
constexpr uint32_t kHoldCells = 4;

// The share of the way a running value moves toward a new one after `dt`
// milliseconds, for a time constant of `tau` milliseconds.
float Follow(uint32_t dt, float tau) {
  return static_cast<float>(dt) / (tau + static_cast<float>(dt));
}

// The tempo prior: a log-normal bump around 120 beats a minute (50 cells),
// 0.8 of an octave wide, for each lag. Where two levels of the same music
// repeat about as well (the beat and the dotted beat, the beat and a bar of
// three), the one nearer the pace most music is felt at is taken.
constexpr double kPriorLag = 50.0;
constexpr double kPriorOctaves = 0.8;
struct TempoPrior {
  float weight[MusicFollower::kLongestLag + 1];
  TempoPrior() {
    for (int lag = 0; lag <= MusicFollower::kLongestLag; ++lag) {
      const double octaves = lag > 0 ? std::log2(lag / kPriorLag) : 0.0;
      weight[lag] =
          static_cast<float>(std::exp(-0.5 * octaves * octaves / (kPriorOctaves * kPriorOctaves)));
    }
  }
};
const TempoPrior kPrior;

}  // namespace

void MusicFollower::Reset() {
  energy_ = 0.0f;
  earlierEnergy_ = 0.0f;
  average_ = 0.0f;
  level_ = 0.0f;
  beatStrength_ = 0.0f;
  lastMs_ = 0;
  lastBeatMs_ = 0;
  beatCount_ = 0;
  started_ = false;
  beatSeen_ = false;
  beat_ = false;

  keptFrames_ = 0;
  newestFrame_ = 0;
  onset_ = 0.0f;
  onsetMean_ = onsetSquare_ = onsetWeight_ = 0.0f;
  soundLog_ = soundMean_ = soundWeight_ = 0.0f;
  for (float& cell : cells_) cell = 0.0f;
  cell_ = 0;
  openCell_ = 0.0f;
  cellsClosed_ = 0;
  for (float& sum : lagSum_) sum = 0.0f;
  lagScale_ = 1.0f;
  cellMean_ = cellWeight_ = 0.0f;
  lag_ = 0;
  periodMs_ = 500.0f;
  confidence_ = 0.0f;
  locked_ = false;
  lastOnsetMs_ = 0;
  onsetSeen_ = false;
  beatOnset_ = 0.0f;
  gridStarted_ = false;
  pulseMs_ = 0;
  pulseHeld_ = false;
  anchorMs_ = 0;
  heldBeats_ = 0;
  choiceCells_ = 0;
  spacingMs_ = 25.0f;
}

void MusicFollower::Feed(const uint8_t* spectrum, const uint8_t* waveform, uint32_t nowMs) {
  // Low band energy: the mean magnitude of the low bins of both channels.
  uint32_t sum = 0;
  for (int channel = 0; channel < kChannels; ++channel) {
    const uint8_t* row = spectrum + channel * kBins;
    for (int bin = kLowFirstBin; bin <= kLowLastBin; ++bin) sum += row[bin];
  }
  // The two frames before, no lower than the floor (so a rise out of
  // near-silence is measured from the floor, not from nothing).
  const float previous = energy_ > kBeatFloor ? energy_ : kBeatFloor;
  const float earlier = earlierEnergy_ > kBeatFloor ? earlierEnergy_ : kBeatFloor;
  earlierEnergy_ = energy_;
  energy_ = static_cast<float>(sum) / (kChannels * (kLowLastBin - kLowFirstBin + 1));

  // Loudness: integer sum of squares of the signed samples.
  uint32_t squares = 0;
  for (int i = 0; i < kChannels * kSamples; ++i) {
    const int32_t sample = static_cast<int8_t>(waveform[i]);
    squares += static_cast<uint32_t>(sample * sample);
  }
  float rms = std::sqrt(static_cast<float>(squares) / (kChannels * kSamples)) / kFullScaleRms;
  if (rms > 1.0f) rms = 1.0f;

  beat_ = false;
  beatStrength_ = 0.0f;
  if (!started_) {
    started_ = true;
    average_ = energy_;
    earlierEnergy_ = energy_;
    level_ = rms;
    lastMs_ = nowMs;
    if (rule_ == BeatRule::kPulse) FeedPulse(spectrum, 0, nowMs);
    return;
  }
  // Time runs forward; a clock that stands still or steps back adds nothing.
  const int32_t step = static_cast<int32_t>(nowMs - lastMs_);
  const uint32_t dt = step > 0 ? static_cast<uint32_t>(step) : 0;
  lastMs_ = nowMs;

  if (rule_ == BeatRule::kPulse) {
    FeedPulse(spectrum, dt, nowMs);
  } else if (Rested(nowMs) && energy_ >= kBeatFloor && energy_ >= kBeatRatio * average_ &&
             (energy_ >= kBeatRise * previous || energy_ >= kBeatRise * kBeatRise * earlier)) {
    // An average of 0 (a kick out of digital silence) counts as the floor.
    StartBeat(nowMs, energy_ / (average_ > 1.0f ? average_ : 1.0f));
  }
  average_ += (energy_ - average_) * Follow(dt, kAverageMs);

  if (rms >= level_) {
    level_ = rms;
  } else {
    level_ += (rms - level_) * Follow(dt, kLevelFallMs);
  }
}

bool MusicFollower::Rested(uint32_t nowMs) const {
  return !beatSeen_ ||
         static_cast<int32_t>(nowMs - lastBeatMs_) >= static_cast<int32_t>(kRefractoryMs);
}

void MusicFollower::StartBeat(uint32_t nowMs, float strength) {
  beat_ = true;
  beatSeen_ = true;
  lastBeatMs_ = nowMs;
  ++beatCount_;
  beatStrength_ = strength;
}

float MusicFollower::Flux(const uint8_t* spectrum, uint32_t nowMs) {
  float levels[kBands];
  uint32_t total = 0;  // every byte of the bands
  for (int band = 0; band < kBands; ++band) {
    uint32_t sum = 0;
    for (int channel = 0; channel < kChannels; ++channel) {
      const uint8_t* row = spectrum + channel * kBins;
      for (int bin = kBandEdges[band]; bin < kBandEdges[band + 1]; ++bin) sum += row[bin];
    }
    // One unit a byte keeps the last byte's flicker from counting as a rise
    // (2 to 3 is not 0 to 1), while a sound many bytes up is a pure ratio:
    // the host's scale and the music's loudness divide out.
    const int count = kChannels * (kBandEdges[band + 1] - kBandEdges[band]);
    levels[band] = std::log(static_cast<float>(sum + static_cast<uint32_t>(count)));
    total += sum;
  }
  soundLog_ = std::log(static_cast<float>(total + 1));
  // The newest kept frame at least kFluxReachMs old, so that frames closer
  // together than their audio (13 ms apart with 26 ms of audio each) still
  // see the whole rise of an onset; else the oldest kept.
  float flux = 0.0f;
  if (keptFrames_ > 0) {
    int reference = -1;
    for (int back = 0; back < keptFrames_; ++back) {
      const int index = (newestFrame_ - back + kKeptFrames) % kKeptFrames;
      reference = index;
      if (static_cast<int32_t>(nowMs - bandMs_[index]) >= static_cast<int32_t>(kFluxReachMs)) break;
    }
    for (int band = 0; band < kBands; ++band) {
      const float rise = levels[band] - bandLog_[reference][band];
      if (rise > 0.0f) flux += kBandWeights[band] * rise;
    }
  }
  newestFrame_ = (newestFrame_ + 1) % kKeptFrames;
  if (keptFrames_ < kKeptFrames) ++keptFrames_;
  for (int band = 0; band < kBands; ++band) bandLog_[newestFrame_][band] = levels[band];
  bandMs_[newestFrame_] = nowMs;
  return flux;
}

void MusicFollower::CloseCell() {
  const float value = openCell_;
  openCell_ = 0.0f;
  const int at = static_cast<int>(cellsClosed_ % kCells);
  cells_[at] = value;
  ++cellsClosed_;
  const float keep = 1.0f - static_cast<float>(kCellMs) / kGridMemoryMs;
  cellMean_ = cellMean_ * keep + (1.0f - keep) * value;
  cellWeight_ = cellWeight_ * keep + (1.0f - keep);
  // The products decay by rescaling once, not every lag every cell.
  lagScale_ *= keep;
  if (value > 0.0f) {
    const float add = (1.0f - keep) * value / lagScale_;
    const int lags =
        cellsClosed_ < static_cast<uint32_t>(kLags) ? static_cast<int>(cellsClosed_) : kLags;
    // kCells is a power of two: the mask wraps the ring.
    const unsigned newest = static_cast<unsigned>(at);
    for (int lag = 0; lag < lags; ++lag)
      lagSum_[lag] += add * cells_[(newest - static_cast<unsigned>(lag)) & (kCells - 1)];
  }
  if (lagScale_ < 1e-6f) {
    for (float& sum : lagSum_) sum *= lagScale_;
    lagScale_ = 1.0f;
  }
}

float MusicFollower::RefinePeriod(const float* r, int lag, float baseline) const {
  // The grid holds one value a frame, each held over the cells to the next:
  // between lags that are whole multiples of the frames' spacing the
  // autocorrelation is a straight line, so its peak sits on such a lag
  // (every 25 ms at 40 frames a second) whatever the true period, and a
  // period 3 ms off drifts a beat's width in twenty beats. The frames are
  // samples of the music's pulse: the peak between them comes from a
  // parabola through three of them, a frame's spacing apart. The bar's
  // peak (four periods) has the same error in four times the length, so it
  // gives the period four times finer, when the grid holds it twice over
  // and it stands out; else the half bar's, else the beat's own.
  float spacing = spacingMs_ / static_cast<float>(kCellMs);
  if (spacing < 1.0f) spacing = 1.0f;
  auto at = [&](float x) {
    const int whole = static_cast<int>(x);
    const float part = x - static_cast<float>(whole);
    return r[whole] + part * (r[whole + 1] - r[whole]);
  };
  for (int multiple = 4; multiple >= 1; multiple /= 2) {
    if (multiple > 1 && cellsClosed_ < static_cast<uint32_t>(2 * multiple * lag)) continue;
    // The multiple's peak: the whole lag may miss it by half the multiple.
    const int reach = multiple / 2 + 1;
    int peak = multiple * lag;
    for (int d = -reach; d <= reach; ++d) {
      const int candidate = multiple * lag + d;
      if (candidate > 0 && static_cast<float>(candidate) + spacing < kLags - 1 &&
          r[candidate] > r[peak])
        peak = candidate;
    }
    if (static_cast<float>(peak) + spacing >= kLags - 1 ||
        static_cast<float>(peak) - spacing < 1.0f || r[peak] <= baseline)
      continue;
    const float left = at(static_cast<float>(peak) - spacing), mid = r[peak];
    const float right = at(static_cast<float>(peak) + spacing);
    float shift = 0.0f;
    const float curve = left - 2.0f * mid + right;
    if (curve < 0.0f) shift = 0.5f * spacing * (left - right) / curve;
    if (shift > 0.5f * spacing) shift = 0.5f * spacing;
    if (shift < -0.5f * spacing) shift = -0.5f * spacing;
    const float period = (static_cast<float>(peak) + shift) / static_cast<float>(multiple);
    // A multiple's peak that belongs to another period is not this one's.
    if (std::fabs(period - static_cast<float>(lag)) <= 1.0f)
      return period * static_cast<float>(kCellMs);
  }
  return static_cast<float>(lag) * static_cast<float>(kCellMs);
}

void MusicFollower::ChooseTempo() {
  if (cellsClosed_ < kLockCells || cellWeight_ <= 0.0f) {
    locked_ = false;
    lag_ = 0;
    return;
  }
  // Normalised autocorrelation: 1 at lag 0, about 0 for unrelated cells.
  const float mean = cellMean_ / cellWeight_;
  const float norm = lagScale_ / cellWeight_;
  const float variance = lagSum_[0] * norm - mean * mean;
  if (!(variance > 1e-9f)) {
    locked_ = false;
    lag_ = 0;
    return;
  }
  float r[kLags];
  const float inverse = 1.0f / variance;
  for (int lag = 0; lag < kLags; ++lag) r[lag] = (lagSum_[lag] * norm - mean * mean) * inverse;
  // Each lag with its neighbours, as onsets land a cell either side.
  // Against the mean over the tempo range: onsets that merely come in
  // clusters (noise that swells, a fill) lift every lag alike; a pulse
  // stands out at its own.
  float baseline = 0.0f;
  for (int lag = kShortestLag; lag <= kLongestLag; ++lag) baseline += r[lag];
  baseline /= static_cast<float>(kLongestLag - kShortestLag + 1);
  float blurred[kLags];
  blurred[0] = blurred[kLags - 1] = 0.0f;
  for (int lag = 1; lag < kLags - 1; ++lag)
    blurred[lag] = 0.5f * r[lag] + 0.25f * (r[lag - 1] + r[lag + 1]) - baseline;
  auto score = [&](int lag) {
    // The beat and its first multiples (two, three and four beats): a
    // period that only fits the beat scores less than one whose multiples
    // repeat too. The third multiple tells the beat from a level a half or
    // a third off it: a dotted beat (one and a half beats) repeats at three
    // beats and at six, as the beat does, but not at four and a half; a
    // period of three quarters of the beat repeats at three beats, but not
    // at two and a quarter. (A whole lag's multiple may miss the multiple
    // of the true period by up to half the multiple: the best cell that
    // near counts.) Only multiples the grid already holds twice over count,
    // and their mean is the score, so that a young grid does not favour
    // short lags.
    float sum = 0.0f;
    int terms = 0;
    for (int multiple = 1; multiple <= 4; ++multiple) {
      if (multiple > 1 && cellsClosed_ < static_cast<uint32_t>(2 * multiple * lag)) break;
      ++terms;
      float fit = blurred[multiple * lag];
      for (int d = 1; d <= multiple / 2; ++d) {
        if (multiple * lag + d < kLags - 1) fit = std::max(fit, blurred[multiple * lag + d]);
        fit = std::max(fit, blurred[multiple * lag - d]);
      }
      if (fit > 0.0f) sum += fit;
    }
    return kPrior.weight[lag] * sum / static_cast<float>(terms);
  };
  float scores[kLongestLag + 1];
  int best = kShortestLag;
  float bestScore = -1.0f;
  for (int lag = kShortestLag; lag <= kLongestLag; ++lag) {
    const float s = scores[lag] = score(lag);
    if (s > bestScore) {
      bestScore = s;
      best = lag;
    }
  }
  // Keep the period held (or a neighbour of it) unless a rival is clearly
  // better, so the beat does not flip between octaves.
  if (lag_ != 0) {
    int held = lag_;
    float heldScore = scores[lag_];
    for (int lag = lag_ - 2; lag <= lag_ + 2; ++lag) {
      if (lag < kShortestLag || lag > kLongestLag) continue;
      if (scores[lag] > heldScore) {
        heldScore = scores[lag];
        held = lag;
      }
    }
    if (bestScore <= kSwitchRatio * heldScore) best = held;
  }
  lag_ = best;
  periodMs_ = RefinePeriod(r, best, baseline);
  // How well the beat and its multiples repeat, together.
  confidence_ = scores[best] / kPrior.weight[best];
  locked_ = locked_ ? confidence_ >= kLockOff : confidence_ >= kLockOn;
}

void MusicFollower::FindPhase(uint32_t nowMs) {
  // The grid from the open cell back, blurred a cell either side.
  auto at = [&](int back) -> float {
    if (back < 0) return 0.0f;
    if (back == 0) return openCell_;
    if (back > kCells - 1 || static_cast<uint32_t>(back) > cellsClosed_) return 0.0f;
    return cells_[(static_cast<int>((cellsClosed_ - static_cast<uint32_t>(back)) % kCells))];
  };
  auto blurred = [&](int back) { return at(back) + 0.5f * (at(back - 1) + at(back + 1)); };
  const float period = periodMs_ / static_cast<float>(kCellMs);
  const int phases = static_cast<int>(std::ceil(period));
  float comb[kLongestLag + 2] = {};
  int best = 0;
  for (int phase = 0; phase < phases; ++phase) {
    // A beat in the last few cells has not all arrived (nor its blur from
    // the cells to come): that phase is judged from the beats before it.
    const float first = phase < kGuardCells ? phase + period : static_cast<float>(phase);
    float sum = 0.0f, weight = 1.0f;
    for (int k = 0; k < kCombPeriods; ++k) {
      const int back = static_cast<int>(std::lround(first + k * period));
      if (back >= kCells - 2) break;
      sum += weight * blurred(back);
      weight *= kCombDecay;
    }
    comb[phase] = sum;
  }
  // Phases are compared by the comb's mass about them, not its peak alone:
  // a kick whose onset spreads over a few cells must not lose to a
  // sharper hit between the beats that carries less.
  float mass[kLongestLag + 2] = {};
  for (int phase = 0; phase < phases; ++phase) {
    for (int d = -kMassCells; d <= kMassCells; ++d)
      mass[phase] += comb[(phase + d + 2 * phases) % phases];
    if (mass[phase] > mass[best]) best = phase;
  }
  // A frame's value covers the cells back to the frame before: their
  // middle lies half a frame's spacing before the frame.
  const float openMiddle = static_cast<float>(cell_ * kCellMs + kCellMs) -
                           static_cast<float>(nowMs) + 0.5f * spacingMs_ - 0.5f * kCellMs;
  // Keep the phase of the beats given so far unless another is clearly
  // better: music with hits on and between the beats would otherwise flip
  // between the two.
  if (pulseHeld_) {
    const float sincePulse =
        static_cast<float>(static_cast<int32_t>(nowMs - pulseMs_)) + openMiddle;
    float back = std::fmod(sincePulse / kCellMs, period);
    if (back < 0.0f) back += period;
    const int heldPhase = static_cast<int>(std::lround(back)) % phases;
    int held = heldPhase;
    for (int d = -2; d <= 2; ++d) {
      const int phase = (heldPhase + d + phases) % phases;
      if (mass[phase] > mass[held]) held = phase;
    }
    // The longer a phase has held, the more a rival needs.
    float ratio = kPhaseSwitchFirst + kPhaseSwitchStep * static_cast<float>(heldBeats_);
    if (ratio > kPhaseSwitchRatio) ratio = kPhaseSwitchRatio;
    if (mass[best] < ratio * mass[held]) {
      best = held;
    } else if (best != held) {
      heldBeats_ = 0;
    }
  }
  // The beat is at the comb's peak within the mass chosen; refined between
  // cells, the comb wrapping round at the period.
  {
    const int chosen = best;
    for (int d = -kMassCells; d <= kMassCells; ++d) {
      const int phase = (chosen + d + phases) % phases;
      if (comb[phase] > comb[best]) best = phase;
    }
  }
  const float left = comb[(best + 1) % phases], right = comb[(best - 1 + phases) % phases];
  const float mid = comb[best];
  float shift = 0.0f;
  const float curve = left - 2.0f * mid + right;
  if (curve < 0.0f) shift = 0.5f * (left - right) / curve;
  if (shift > 0.5f) shift = 0.5f;
  if (shift < -0.5f) shift = -0.5f;
  // `best` cells back from the open cell's middle: the last beat, in
  // milliseconds before now.
  const float lastBeat = openMiddle - (static_cast<float>(best) + shift) * kCellMs;
  anchorMs_ = nowMs + static_cast<uint32_t>(static_cast<int32_t>(std::lround(lastBeat)));
}

float MusicFollower::DueMs(uint32_t nowMs) const {
  // The predicted beat nearest now, from the last one the comb found.
  const float since = static_cast<float>(static_cast<int32_t>(anchorMs_ - nowMs));
  const float beats = std::round(-since / periodMs_);
  return since + beats * periodMs_;
}

void MusicFollower::FeedPulse(const uint8_t* spectrum, uint32_t dt, uint32_t nowMs) {
  const float flux = Flux(spectrum, nowMs);
  onset_ = flux;
  // Measured against the frames before it.
  float mean = 0.0f, deviation = 0.0f;
  if (onsetWeight_ > 0.0f) {
    mean = onsetMean_ / onsetWeight_;
    const float variance = onsetSquare_ / onsetWeight_ - mean * mean;
    deviation = variance > 0.0f ? std::sqrt(variance) : 0.0f;
  }
  const float above = flux - mean;
  const bool onset = above >= kOnsetDeviations * deviation + kOnsetMargin;
  const bool strong = above >= kStrongDeviations * deviation + kStrongMargin;
  if (dt > 0) {
    // Outliers count only so far, so that a few big hits do not hide the next.
    const float clip = mean + kClipDeviations * deviation + kOnsetMargin;
    const float counted = onsetWeight_ > 0.0f && flux > clip ? clip : flux;
    const float share = Follow(dt, kOnsetStatsMs);
    onsetMean_ += (counted - onsetMean_) * share;
    onsetSquare_ += (counted * counted - onsetSquare_) * share;
    onsetWeight_ += (1.0f - onsetWeight_) * share;
  }
  // The sound as a whole against its own recent level: when it drops far
  // below it at once (the music stops, a break), the beats it predicted
  // are not given into the quiet.
  const bool hushed = soundWeight_ > 0.0f && soundLog_ < soundMean_ / soundWeight_ - kHushDrop;
  if (dt > 0) {
    const float share = Follow(dt, kOnsetStatsMs);
    soundMean_ += (soundLog_ - soundMean_) * share;
    soundWeight_ += (1.0f - soundWeight_) * share;
  }
  // The music goes on while onsets come that are more than the noise's
  // (a deviation up) and a fair share of the beats' own onsets: hi-hats
  // between soft kicks, not the hiss after the last hit.
  if (above >= deviation + kAliveMargin && above >= kAliveShare * beatOnset_) {
    lastOnsetMs_ = nowMs;
    onsetSeen_ = true;
  }

  // The grid: each frame's value covers the cells since the frame before
  // (the last kHoldCells of them after a gap), so the grid is continuous
  // whatever the frames' rate. A gap longer than the grid's memory starts
  // it afresh.
  float value = above > 0.0f ? above / (deviation + kCellUnit) : 0.0f;
  if (value > kCellMost) value = kCellMost;
  const uint32_t cell = nowMs / kCellMs;
  if (!gridStarted_) {
    gridStarted_ = true;
    cell_ = cell;
  }
  const uint32_t gap = cell - cell_;
  if (static_cast<int32_t>(gap) > kCells) {
    for (float& kept : cells_) kept = 0.0f;
    for (float& sum : lagSum_) sum = 0.0f;
    lagScale_ = 1.0f;
    cellMean_ = cellWeight_ = 0.0f;
    cellsClosed_ = 0;
    locked_ = false;
    lag_ = 0;
    cell_ = cell;
    openCell_ = value;
  } else if (static_cast<int32_t>(gap) > 0) {
    CloseCell();
    for (uint32_t skipped = cell_ + 1; skipped != cell; ++skipped) {
      openCell_ = cell - skipped <= kHoldCells ? value : 0.0f;
      CloseCell();
    }
    cell_ = cell;
    openCell_ = value;
    // The frames' spacing, for the middle of the cells a frame covers.
    const float spacing = static_cast<float>(gap < kHoldCells ? gap : kHoldCells) * kCellMs;
    spacingMs_ += (spacing - spacingMs_) * 0.1f;
  } else if (value > openCell_) {
    openCell_ = value;
  }

  // Tempo and phase move slowly: every few cells is often enough.
  if (cellsClosed_ - choiceCells_ >= kChoiceCells || cellsClosed_ < choiceCells_) {
    choiceCells_ = cellsClosed_;
    ChooseTempo();
    if (locked_) FindPhase(nowMs);
  }
  const float strength = flux / (mean > 0.05f ? mean : 0.05f);
  if (!locked_) {
    pulseHeld_ = false;
    heldBeats_ = 0;
    if (strong && Rested(nowMs)) {
      StartBeat(nowMs, strength);
      beatOnset_ += (above - beatOnset_) * kBeatOnsetShare;
    }
    return;
  }
  // On the pulse: the predicted beat nearest now, unless it has had its
  // beat (given early on an onset, or late after a gap), or the beat before
  // it was so recent that this one would double it.
  const float due = DueMs(nowMs);
  const float sinceBeat = static_cast<float>(static_cast<int32_t>(nowMs - lastBeatMs_));
  const float sincePulse = static_cast<float>(static_cast<int32_t>(nowMs - pulseMs_)) - due;
  if (beatSeen_ && (sinceBeat < kRestShare * periodMs_ || sincePulse < 0.5f * periodMs_)) return;
  const bool alive = onsetSeen_ && static_cast<float>(static_cast<int32_t>(nowMs - lastOnsetMs_)) <=
                                       kAlivePeriods * periodMs_;
  float snap = kSnapShare * periodMs_;
  if (snap > kSnapMs) snap = kSnapMs;
  const bool snapped = due >= -snap && due <= snap && onset && above >= kAliveShare * beatOnset_;
  // A predicted beat that passed since the frame before (however long ago
  // that was) is given now; one that passed before it was let go then.
  const bool passed = due <= 0.0f && due > -(static_cast<float>(dt) + kLateMs);
  if ((passed && alive && !hushed) || snapped) {
    StartBeat(nowMs, strength);
    if (onset) beatOnset_ += (above - beatOnset_) * kBeatOnsetShare;
    pulseMs_ = nowMs + static_cast<uint32_t>(static_cast<int32_t>(std::lround(due)));
    pulseHeld_ = true;
    ++heldBeats_;
  }
}

}  // namespace kelvara
