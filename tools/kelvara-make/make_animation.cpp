/*
 * Builds the animation in a staging folder beside its final place and renames it in only at the
 * end, so a failed or interrupted run leaves the data folder as it was. Order: check the folder
 * and name, read settings.ini and prepare its edited listing, open the frames and choose the size,
 * then write every frame as a scaled 24-bit BMP, the INI, and the new settings beside the old. The
 * swap then moves the old animation aside, the new one in, and the settings last. Cleanup removes
 * whatever was written on every early return until it is released.
 */
#include "make_animation.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "animation_ini.h"
#include "common/format_text.h"
#include "common/power_of_two.h"
#include "frame_source.h"
#include "image/frame_series.h"
#include "picture_files.h"
#include "settings_list.h"

namespace kelvara::make {
namespace {

namespace fs = std::filesystem;

// Removes what it holds unless released: the temporary files of a make
// that did not finish.
class Cleanup {
 public:
  // Paths are removed in reverse order of Add, and errors are ignored, since this runs on the
  // failure paths.
  ~Cleanup() {
    std::error_code ignored;
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) fs::remove_all(*it, ignored);
  }
  void Add(const fs::path& path) { paths_.push_back(path); }
  // After Release the destructor removes nothing, so the finished animation and any folder made
  // for it stay.
  void Release() { paths_.clear(); }

 private:
  std::vector<fs::path> paths_;
};

// Staging folders of NAME that a run killed or crashed before it could clean
// up left behind; nothing else writes ".NAME.new-" folders. Removed, and
// said so.
std::string RemoveStaleStaging(const fs::path& animations, const std::string& name) {
  const std::string prefix = "." + name + ".new-";
  std::vector<fs::path> stale;
  std::error_code error;
  for (fs::directory_iterator it(animations, error), end; !error && it != end;
       it.increment(error)) {
    // ".NAME.new-" and the digits of Unique(): not ".NAME.new-1.new-2",
    // which is the animation "NAME.new-1"'s.
    const std::string file = it->path().filename().string();
    // With name "walk": ".walk.new-123" matches; ".walk.new-1.new-2" fails at the '.'; and
    // ".walk.new-" alone fails the size test.
    if (file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0 &&
        file.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
      stale.push_back(it->path());
  }
  std::string report;
  for (const fs::path& path : stale) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
    report += "  removed " + path.string() + ", left by a run that was interrupted\n";
  }
  return report;
}

// Set from the signal handler through RequestInterrupt, hence the volatile sig_atomic_t.
volatile std::sig_atomic_t interruptRequested = 0;

std::string Unique() {
  // Keeps the low 24 bits of the clock's tick count. The one value returned here names the staging
  // folder, the ".old-" folder and "settings.ini.new-" of a single run.
  return std::to_string(static_cast<unsigned long>(
      fs::file_time_type::clock::now().time_since_epoch().count() & 0xffffffu));
}

}  // namespace

void RequestInterrupt(bool requested) {
  interruptRequested = requested ? 1 : 0;
}

bool InterruptRequested() {
  return interruptRequested != 0;
}

MakeResult MakeAnimation(const MakeOptions& options) {
  MakeResult result;
  std::error_code error;
  const fs::path folder = fs::path(options.folder);
  if (!fs::is_directory(folder, error)) {
    result.error = "the data folder " + options.folder + " does not exist";
    return result;
  }
  const fs::path animations = folder / kAnimationsFolderName;
  const fs::path target = animations / options.name;
  result.folder = target.string();
  // Read before anything changes: it decides both the replace check and whether the old animation
  // is moved aside later.
  const bool exists = fs::exists(target, error);
  if (exists && !options.replace) {
    result.error = "the animation " + options.name + " already exists (" + target.string() +
                   "); add --replace to replace it";
    return result;
  }
  // Catches an "animations" entry that exists but is a file.
  if (fs::exists(animations, error) && !fs::is_directory(animations, error)) {
    result.error = animations.string() + " is not a folder";
    return result;
  }

  // The list first: a settings file that cannot be read stops everything
  // before a single file is written.
  const fs::path settingsPath = folder / "settings.ini";
  std::string settings;
  // A missing settings.ini leaves the text empty, and ListAnimation works on the empty text.
  if (fs::exists(settingsPath, error)) {
    std::ifstream in(settingsPath, std::ios::binary);
    if (!in) {
      result.error = "cannot read " + settingsPath.string();
      return result;
    }
    settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The edit is computed before any file is written but only written after the frames.
  const SettingsEdit edit = ListAnimation(settings, options.name, options.slot);

  FrameReader frames;
  if (!frames.Open(options, &result.error)) return result;
  int width = 0, height = 0;
  ChooseFrameSize(options, frames.Width(), frames.Height(), &width, &height);

  // Everything is written beside its final place, then renamed into it.
  Cleanup cleanup;
  if (!fs::exists(animations, error)) {
    if (!fs::create_directory(animations, error)) {
      result.error = "cannot create " + animations.string() + ": " + error.message();
      return result;
    }
    // An animations folder made by this run is removed again if the make fails.
    cleanup.Add(animations);
  }
  // Stale staging folders are cleared before the new one is made, and the report opens with them.
  result.report += RemoveStaleStaging(animations, options.name);
  const std::string unique = Unique();
  const fs::path staging = animations / ("." + options.name + ".new-" + unique);
  if (!fs::create_directory(staging, error)) {
    result.error = "cannot create " + staging.string() + ": " + error.message();
    return result;
  }
  cleanup.Add(staging);
  // One frame at a time: read (for a GIF, decoded and composed), scaled,
  // written.
  int written = 0;
  std::string dropped;
  pictures::Picture frame;
  while (true) {
    // Checked before each frame; returning lets Cleanup remove the staging folder.
    if (InterruptRequested()) {
      result.interrupted = true;
      result.error = "interrupted; nothing was changed";
      return result;
    }
    std::string problem;
    if (!frames.Next(&frame, &problem)) {
      // An empty problem means the frames simply ended.
      if (problem.empty()) break;
      const int good = frames.FramesRead();
      if (frames.Damaged() && options.keepPartial) {
        // A file cut short holds no count of what it lost: only the frames
        // it still declares after the damaged one are counted.
        const int after = std::max(0, frames.Count() - good - 1);
        dropped = "  kept the " + std::to_string(good) + " good frame(s), dropped frame " +
                  std::to_string(good + 1) +
                  (after ? " and the " + std::to_string(after) + " after it" : "") +
                  " (--keep-partial): " + problem + "\n";
        break;
      }
      result.error = problem;
      if (frames.Damaged())
        result.error += "; nothing was changed (--keep-partial keeps the " + std::to_string(good) +
                        " good frame(s) before it)";
      return result;
    }
    const pictures::Picture scaled = pictures::Scale(frame, width, height);
    // The names are short: CheckAnimationName keeps NAME to 100 characters.
    const fs::path path = staging / FormatText(kFrameFileFormat, options.name.c_str(), ++written);
    if (!pictures::WriteFileBytes(path.string(), pictures::EncodeBmp24(scaled), &result.error))
      return result;
  }
  // Without delays SpeedsFromDelays gives the plug-in's default speeds.
  const Speeds speeds =
      options.fps > 0 ? SpeedsFromFps(options.fps) : SpeedsFromDelays(frames.DelaysMs());
  const std::string source = frames.Source();
  // The INI takes the line end that LineEndOf picks from the existing settings text.
  const std::string ini = AnimationIniText(options.name, speeds, source, LineEndOf(settings));
  if (!pictures::WriteFileBytes(
          (staging / FormatText(kSettingsFileFormat, options.name.c_str())).string(),
          std::vector<uint8_t>(ini.begin(), ini.end()), &result.error))
    return result;
  // The new settings share the run's suffix and sit beside settings.ini until renamed over it.
  const fs::path newSettings = folder / ("settings.ini.new-" + unique);
  if (edit.changed) {
    if (!pictures::WriteFileBytes(newSettings.string(),
                                  std::vector<uint8_t>(edit.text.begin(), edit.text.end()),
                                  &result.error))
      return result;
    cleanup.Add(newSettings);
  }

  // This is the last interrupt check; from here the swap runs to the end or undoes itself.
  if (InterruptRequested()) {
    result.interrupted = true;
    result.error = "interrupted; nothing was changed";
    return result;
  }
  // Into place: the old animation aside, the new one in, the list last. Each
  // step that fails undoes the ones before it.
  const fs::path old = animations / ("." + options.name + ".old-" + unique);
  if (exists) {
    // The old animation is moved aside first so that the target name is free for the new one.
    fs::rename(target, old, error);
    if (error) {
      result.error = "cannot move the old " + target.string() + " aside: " + error.message();
      return result;
    }
  }
  fs::rename(staging, target, error);
  if (error) {
    result.error = "cannot move the new animation into " + target.string() + ": " + error.message();
    std::error_code ignored;
    // The new animation is still in staging, which Cleanup removes; the old one goes back.
    if (exists) fs::rename(old, target, ignored);
    return result;
  }
  if (edit.changed) {
    fs::rename(newSettings, settingsPath, error);
    if (error) {
      result.error = "cannot update " + settingsPath.string() + ": " + error.message();
      std::error_code ignored;
      // The new animation is removed and the old one restored. settings.ini is untouched, and
      // Cleanup removes the unused new settings file.
      fs::remove_all(target, ignored);
      if (exists) fs::rename(old, target, ignored);
      return result;
    }
  }
  cleanup.Release();
  // The old copy is removed only after success, and a failure to remove it does not change the
  // result.
  if (exists) fs::remove_all(old, error);

  result.made = true;
  result.report += "made " + target.string() + ": " + std::to_string(written) + " frames of " +
                   std::to_string(width) + " x " + std::to_string(height) + " from " + source +
                   "\n";
  // The scaling note appears only when the chosen size differs from the source's.
  if (width != frames.Width() || height != frames.Height())
    result.report += "  scaled from " + std::to_string(frames.Width()) + " x " +
                     std::to_string(frames.Height()) + "\n";
  if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    result.report += "  note: sides that are not powers of two are rescaled by Kelvara\n";
  result.report += dropped;
  for (const std::string& warning : frames.Warnings())
    result.report += "  warning: " + warning + "\n";
  result.report += "  speed: Low " + FormatSpeed(speeds.low) + ", Normal " +
                   FormatSpeed(speeds.normal) + ", High " + FormatSpeed(speeds.high) +
                   " frames per second (" + options.name + ".ini)\n";
  result.report += "  " + edit.note + "\n";
  return result;
}

}  // namespace kelvara::make
