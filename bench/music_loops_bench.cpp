// The music follower on real drum loops (Debian's sonic-pi-samples), each
// looped to 30 seconds and fed natively through the host's own audio feed,
// as vishost sends it: per loop the beats found a minute, precision, recall
// and F at +-70 ms against the loop's beat grid (its length over its beats),
// the mean offset of the beats found (late is positive), the beats given in
// three seconds of silence after the loop stops, and beside them aubio's own beat
// tracker (aubio-tools) scored on the same grid. The same again with the
// spectrum in linear amplitude x 5, as another host scales it, and with the
// earlier rule (hits of the bass) for comparison; then the cost per frame.
// The first two seconds are left out of every score. Then, when
// KELVARA_BENCH_MUSIC names music files, whole mixes against aubio's beats.
// sox decodes the FLAC files; scripts/install-deps.sh installs sox,
// aubio-tools and the samples.
#include <chrono>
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

namespace {

constexpr char kSamples[] = "/usr/share/sonic-pi/samples";
constexpr double kSeconds = 30.0;
constexpr double kSkipMs = 2000.0;
constexpr double kToleranceMs = 70.0;
// After the loop, this long of digital silence: no beat belongs in it
// (the first tenth of a second may still hold the last hit's frame).
constexpr double kSilenceMs = 3000.0;

struct Loop {
  const char* name;
  int beats;  // in one pass of the loop
};
// Beats per pass, from the loop's length and its tempo.
const Loop kLoops[] = {{"amen", 4},      {"breakbeat", 4}, {"industrial", 2}, {"compus", 16},
                       {"mehackit2", 4}, {"garzul", 16},   {"tabla", 16},     {"safari", 16}};

struct Score {
  double perMinute = 0, precision = 0, recall = 0, f = 0, offset = 0;
  int inSilence = 0;
};

// Beats (ms) scored against reference beats from kSkipMs to the end: each
// reference beat takes at most one beat found within the tolerance.
Score ScoreAgainst(const std::vector<double>& beats, const std::vector<double>& reference) {
  std::vector<double> grid;
  for (double t : reference)
    if (t >= kSkipMs && t <= kSeconds * 1000.0) grid.push_back(t);
  std::vector<double> found;
  int inSilence = 0;
  for (double b : beats) {
    if (b >= kSeconds * 1000.0 + 100.0) {
      ++inSilence;
    } else if (b >= kSkipMs - kToleranceMs / 2 && b < kSeconds * 1000.0 + kToleranceMs) {
      found.push_back(b);
    }
  }
  std::vector<bool> used(grid.size(), false);
  int matched = 0;
  double offsets = 0;
  for (double b : found) {
    int best = -1;
    for (size_t g = 0; g < grid.size(); ++g)
      if (!used[g] && std::fabs(b - grid[g]) <= kToleranceMs &&
          (best < 0 || std::fabs(b - grid[g]) < std::fabs(b - grid[best])))
        best = static_cast<int>(g);
    if (best >= 0) {
      used[best] = true;
      ++matched;
      offsets += b - grid[best];
    }
  }
  Score s;
  s.perMinute = found.size() * 60000.0 / (kSeconds * 1000.0 - kSkipMs);
  s.precision = found.empty() ? 0 : static_cast<double>(matched) / found.size();
  s.recall = grid.empty() ? 0 : static_cast<double>(matched) / grid.size();
  s.f = s.precision + s.recall > 0 ? 2 * s.precision * s.recall / (s.precision + s.recall) : 0;
  s.offset = matched ? offsets / matched : 0;
  s.inSilence = inSilence;
  return s;
}

// The same against a loop's grid: one beat every periodMs from the start.
Score ScoreBeats(const std::vector<double>& beats, double periodMs) {
  std::vector<double> grid;
  for (double t = 0; t <= kSeconds * 1000.0; t += periodMs) grid.push_back(t);
  return ScoreAgainst(beats, grid);
}

// The host's frames: every 25 ms, a few milliseconds of timer jitter.
std::vector<double> FrameTimes() {
  std::vector<double> times;
  uint32_t noise = 17;
  for (double t = 0; t < kSeconds * 1000.0 + kSilenceMs; t += 25.0) {
    noise = noise * 1664525u + 1013904223u;
    times.push_back(t + (noise >> 24) % 4);
  }
  return times;
}

struct Fed {
  std::vector<unsigned char> bytes;  // per frame: spectrum rows, then waveform rows
  std::vector<uint32_t> ms;
};

Fed FeedClip(const vishost::AudioClip& clip, float linearGain) {
  vishost::AudioFeed feed;
  feed.SetLinearGain(linearGain);
  Fed fed;
  unsigned char spectrum[2][vishost::kVisSamples], waveform[2][vishost::kVisSamples];
  for (double t : FrameTimes()) {
    feed.Fill(clip, t, spectrum, waveform);
    if (t >= kSeconds * 1000.0) {
      std::memset(spectrum, 0, sizeof spectrum);
      std::memset(waveform, 0, sizeof waveform);
    }
    fed.bytes.insert(fed.bytes.end(), &spectrum[0][0], &spectrum[0][0] + sizeof spectrum);
    fed.bytes.insert(fed.bytes.end(), &waveform[0][0], &waveform[0][0] + sizeof waveform);
    fed.ms.push_back(static_cast<uint32_t>(t));
  }
  return fed;
}

constexpr size_t kFrameBytes = 4 * vishost::kVisSamples;

std::vector<double> Follow(const Fed& fed, kelvara::MusicFollower::BeatRule rule) {
  kelvara::MusicFollower follower(rule);
  std::vector<double> beats;
  for (size_t i = 0; i < fed.ms.size(); ++i) {
    const unsigned char* frame = fed.bytes.data() + i * kFrameBytes;
    follower.Feed(frame, frame + kFrameBytes / 2, fed.ms[i]);
    if (follower.Beat()) beats.push_back(fed.ms[i]);
  }
  return beats;
}

bool Run(const std::string& command) {
  return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// aubio's beats (ms) in a WAV file, or false when aubio fails on it.
bool AubioBeats(const std::string& wav, std::vector<double>* beats) {
  if (std::system(("aubio beat '" + wav + "' > '" + wav + ".beats' 2>/dev/null").c_str()) != 0)
    return false;
  std::ifstream in(wav + ".beats");
  for (double seconds; in >> seconds;) beats->push_back(seconds * 1000.0);
  return true;
}

// Whole pieces of music, which no grid describes: thirty seconds from a
// minute in (or from the start of a shorter piece), scored against aubio's
// beats of the same cut. They come from the files named in
// KELVARA_BENCH_MUSIC (separated by ':'), kept out of the tree.
void FullMixes(const std::string& work) {
  const char* list = std::getenv("KELVARA_BENCH_MUSIC");
  if (list == nullptr || *list == '\0') {
    std::printf("\nfull mixes: none (name music files in KELVARA_BENCH_MUSIC, separated by ':')\n");
    return;
  }
  std::printf(
      "\nfull mixes, the pulse, square-root spectrum: F at +-%.0f ms against aubio's beats, "
      "first %.0f s left out\n",
      kToleranceMs, kSkipMs / 1000.0);
  std::printf("%-28s | %6s %6s %5s %5s %5s %6s %7s\n", "music", "aubio", "found", "prec", "rec",
              "F", "offset", "silence");
  std::string rest = list;
  double sumF = 0;
  int pieces = 0;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string file = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (file.empty()) continue;
    const std::string cut = work + "/mix" + std::to_string(pieces) + ".wav";
    const std::string seconds = std::to_string(static_cast<int>(kSeconds));
    vishost::AudioClip clip;
    std::string error;
    bool cutOk = false;
    for (const char* from : {"60", "0"}) {
      cutOk = Run("sox '" + file + "' -r 44100 -b 16 '" + cut + "' trim " + from + " " + seconds) &&
              vishost::LoadAudioFile(cut, &clip, &error) &&
              clip.Frames() >= clip.sampleRate * (kSeconds - 1);
      if (cutOk) break;
    }
    if (!cutOk) {
      std::printf("%-28s | not %d s of music sox can read\n", file.c_str(),
                  static_cast<int>(kSeconds));
      continue;
    }
    std::vector<double> reference;
    if (!AubioBeats(cut, &reference)) {
      std::printf("%-28s | aubio failed\n", file.c_str());
      continue;
    }
    const Score s = ScoreAgainst(
        Follow(FeedClip(clip, 0), kelvara::MusicFollower::BeatRule::kPulse), reference);
    const std::string name = file.substr(file.find_last_of('/') + 1);
    std::printf("%-28.28s | %6.1f %6.1f %5.2f %5.2f %5.2f %+6.1f %7d\n", name.c_str(),
                reference.size() * 60000.0 / (kSeconds * 1000.0), s.perMinute, s.precision,
                s.recall, s.f, s.offset, s.inSilence);
    sumF += s.f;
    ++pieces;
  }
  if (pieces > 0) std::printf("%-28s | %41.2f\n", "mean", sumF / pieces);
}

}  // namespace

int main() {
  const std::string work = "/tmp/kelvara-music-bench";
  Run("mkdir -p " + work);
  if (!Run("command -v sox") || !Run("command -v aubio")) {
    std::printf("sox and aubio (aubio-tools) are needed: run scripts/install-deps.sh\n");
    return 1;
  }
  struct Table {
    const char* title;
    kelvara::MusicFollower::BeatRule rule;
    float linearGain;
    double sumF = 0, sumAubio = 0, sumOffset = 0;
  } tables[] = {
      {"the pulse, the host's square-root spectrum", kelvara::MusicFollower::BeatRule::kPulse, 0},
      {"the pulse, linear amplitude x 5", kelvara::MusicFollower::BeatRule::kPulse, 5},
      {"hits (the earlier rule), square-root spectrum", kelvara::MusicFollower::BeatRule::kHits, 0},
      {"hits (the earlier rule), linear amplitude x 5", kelvara::MusicFollower::BeatRule::kHits, 5},
  };
  std::vector<std::string> rows[4];
  std::vector<Fed> allFed;
  int loops = 0;
  for (const Loop& loop : kLoops) {
    const std::string flac = std::string(kSamples) + "/loop_" + loop.name + ".flac";
    const std::string once = work + "/" + loop.name + "_once.wav";
    const std::string looped = work + "/" + loop.name + ".wav";
    if (!Run("sox '" + flac + "' '" + once + "'")) {
      std::printf("%s is missing (sonic-pi-samples): run scripts/install-deps.sh\n", flac.c_str());
      return 1;
    }
    vishost::AudioClip clip;
    std::string error;
    if (!vishost::LoadAudioFile(once, &clip, &error)) {
      std::printf("%s\n", error.c_str());
      return 1;
    }
    const double lengthMs = 1000.0 * clip.Frames() / clip.sampleRate;
    const double periodMs = lengthMs / loop.beats;
    const int passes = static_cast<int>(std::ceil(kSeconds * 1000.0 / lengthMs));
    Run("sox '" + once + "' '" + looped + "' repeat " + std::to_string(passes) + " trim 0 " +
        std::to_string(static_cast<int>(kSeconds)));
    std::vector<double> aubioBeats;
    if (!AubioBeats(looped, &aubioBeats)) {
      std::printf("aubio beat failed on %s\n", looped.c_str());
      return 1;
    }
    const Score aubio = ScoreBeats(aubioBeats, periodMs);
    clip.loops = true;
    for (Table& table : tables) {
      const Fed fed = FeedClip(clip, table.linearGain);
      const std::vector<double> found = Follow(fed, table.rule);
      const Score s = ScoreBeats(found, periodMs);
      char row[160];
      std::snprintf(row, sizeof row, "%-11s %5.1f | %6.1f %5.2f %5.2f %5.2f %+6.1f %7d | %5.2f",
                    loop.name, 60000.0 / periodMs, s.perMinute, s.precision, s.recall, s.f,
                    s.offset, s.inSilence, aubio.f);
      rows[&table - tables].push_back(row);
      table.sumF += s.f;
      table.sumOffset += s.offset;
      table.sumAubio += aubio.f;
      if (&table == tables) allFed.push_back(fed);
    }
    ++loops;
  }
  for (int i = 0; i < 4; ++i) {
    std::printf("\n%s: F at +-%.0f ms against the loop's grid, first %.0f s left out\n",
                tables[i].title, kToleranceMs, kSkipMs / 1000.0);
    std::printf("%-11s %5s | %6s %5s %5s %5s %6s %7s | %5s\n", "loop", "BPM", "found", "prec",
                "rec", "F", "offset", "silence", "aubio");
    for (const std::string& row : rows[i]) std::printf("%s\n", row.c_str());
    std::printf("%-11s %5s | %6s %5s %5s %5.2f %+6.1f %7s | %5.2f\n", "mean", "", "", "", "",
                tables[i].sumF / loops, tables[i].sumOffset / loops, "",
                tables[i].sumAubio / loops);
  }

  FullMixes(work);

  // Cost per frame: every loop's frames, replayed a few times; the fastest
  // round counts, as the others share the machine with whatever else runs.
  for (auto rule :
       {kelvara::MusicFollower::BeatRule::kPulse, kelvara::MusicFollower::BeatRule::kHits}) {
    double best = 0;
    size_t frames = 0;
    for (int round = 0; round < 7; ++round) {
      frames = 0;
      uint32_t beats = 0;
      const auto start = std::chrono::steady_clock::now();
      for (const Fed& fed : allFed) {
        kelvara::MusicFollower follower(rule);
        for (size_t i = 0; i < fed.ms.size(); ++i) {
          const unsigned char* frame = fed.bytes.data() + i * kFrameBytes;
          follower.Feed(frame, frame + kFrameBytes / 2, fed.ms[i]);
        }
        beats += follower.BeatCount();
        frames += fed.ms.size();
      }
      const double ns =
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
              .count();
      if (round == 0 || ns < best) best = ns;
      if (beats == 0xffffffffu) std::printf("-");  // keeps the work
    }
    std::printf("\ncost per frame, %s: %.2f us (fastest of 7 rounds of %zu frames)\n",
                rule == kelvara::MusicFollower::BeatRule::kPulse ? "the pulse" : "hits",
                best / frames / 1000.0, frames);
  }
  return 0;
}
