#include "anim/frame_streamer.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "common/last_error.h"
#include "common/platform.h"
#include "image/frame_series.h"

namespace kelvara {

uint32_t UpcomingFrames(const Animation& animation, uint32_t capacity, uint32_t* out) {
  const uint32_t count = animation.FrameCount();
  if (count < 2 || animation.Direction() == Random) return 0;
  const int32_t last = static_cast<int32_t>(count - 1);
  // At an end the step wraps with the loop weight and turns with the reverse
  // weight; guess the likelier.
  const bool wraps = animation.Setting(kLoopChance) >= animation.Setting(kReverseChance);
  int32_t step = animation.Direction() == Backward ? -1 : 1;
  int32_t frame = animation.Frame() < 0 ? 0 : (animation.Frame() > last ? last : animation.Frame());
  uint32_t written = 0;
  // A turn at an end holds the frame for one step; the walk may come back to
  // the frame shown or to one already listed, which are skipped.
  for (uint32_t steps = 0; written < capacity && steps < 2 * capacity + 2; ++steps) {
    int32_t next = frame + step;
    if (next > last) {
      if (wraps) {
        next = 0;
      } else {
        step = -1;
        next = frame - 1;
      }
    } else if (next < 0) {
      if (wraps) {
        next = last;
      } else {
        step = 1;
        next = frame + 1;
      }
    }
    frame = next;
    if (next == animation.Frame()) continue;
    bool listed = false;
    for (uint32_t i = 0; i < written; ++i) listed = listed || out[i] == static_cast<uint32_t>(next);
    if (!listed) out[written++] = static_cast<uint32_t>(next);
  }
  return written;
}

FrameStreamer::FrameStreamer(FrameLoader& loader, uint64_t budgetBytes, std::string folder)
    : loader_(loader), budget_(budgetBytes), folder_(std::move(folder)) {
  while (folder_.size() > 1 && (folder_.back() == '\\' || folder_.back() == '/'))
    folder_.pop_back();
  if (folder_.empty()) folder_ = ".";
}

bool FrameStreamer::Add(Animation* animation, const char* name,
                        const std::vector<uint64_t>& frameBytes) {
  for (size_t i = 0; i < frameBytes.size(); ++i) {
    uint32_t* cell = NewFrameCell();
    if (!cell) return false;
    const uint32_t before = animation->frames->Count();
    animation->frames->Append(cell);
    if (animation->frames->Count() == before) return false;
  }
  for (uint64_t bytes : frameBytes) largest_ = bytes > largest_ ? bytes : largest_;
  tracks_.push_back(Track{animation, name, frameBytes});
  return true;
}

void FrameStreamer::Remove(Animation* animation) {
  for (size_t i = resident_.size(); i-- > 0;)
    if (resident_[i].animation == animation) Evict(i);
  for (size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i].animation != animation) continue;
    tracks_.erase(tracks_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

FrameStreamer::Track* FrameStreamer::Find(const Animation* animation) {
  for (Track& track : tracks_)
    if (track.animation == animation) return &track;
  return nullptr;
}

bool FrameStreamer::IsPinned(const Entry& entry) const {
  for (int i = 0; i < 2; ++i)
    if (pinned_[i] == entry.animation && pinnedFrame_[i] == static_cast<int32_t>(entry.frame))
      return true;
  return false;
}

void FrameStreamer::Evict(size_t index) {
  Entry entry = resident_[index];
  uint32_t* cell = entry.animation->frames->At(entry.frame);
  if (cell && *cell != 0) {
    loader_.Release(*cell);
    *cell = 0;
  }
  stats_.residentBytes -= entry.bytes;
  --stats_.residentCount;
  resident_[index] = resident_.back();
  resident_.pop_back();
}

bool FrameStreamer::MakeRoom(uint64_t bytes, bool keepCurrent) {
  const uint64_t needed = bytes + kRoomForMaking * largest_;
  while (stats_.residentBytes + needed > budget_) {
    size_t oldest = resident_.size();
    for (size_t i = 0; i < resident_.size(); ++i) {
      const Entry& entry = resident_[i];
      if (IsPinned(entry) || (keepCurrent && entry.lastUse >= tick_)) continue;
      if (oldest == resident_.size() || entry.lastUse < resident_[oldest].lastUse) oldest = i;
    }
    if (oldest == resident_.size()) return false;
    Evict(oldest);
    ++stats_.evictions;
  }
  return true;
}

void FrameStreamer::Touch(Animation* animation, uint32_t frame) {
  for (Entry& entry : resident_) {
    if (entry.animation == animation && entry.frame == frame) {
      entry.lastUse = tick_;
      return;
    }
  }
}

void FrameStreamer::EndSeries(Track& track, uint32_t index) {
  for (size_t i = resident_.size(); i-- > 0;)
    if (resident_[i].animation == track.animation && resident_[i].frame >= index) Evict(i);
  Animation* animation = track.animation;
  animation->frames->Truncate(index);
  track.bytes.resize(index);
  if (animation->Frame() >= static_cast<int32_t>(index))
    animation->SetFrame(index == 0 ? 0 : static_cast<int32_t>(index) - 1);
}

int32_t FrameStreamer::Upload(Track& track, uint32_t index, bool prefetch) {
  const uint64_t bytes = track.bytes[index];
  if (!MakeRoom(bytes, prefetch)) {
    // A prefetch never pushes out what this frame shows or will show next;
    // a frame that must be shown may take any room but the pinned.
    if (prefetch) return 0;
  }
  const std::string file = FramePath(folder_, track.name.c_str(), index + 1);
  const char* path = file.c_str();
  uint32_t name = 0;
  int32_t result = loader_.LoadFrame(path, &name);
  if (result == kTextureFailed) {
    // The driver holds less than the budget says: never ask it for more
    // than it held when it refused.
    const uint64_t held = stats_.residentBytes;
    budget_ = held < budget_ ? held : budget_;
    // A frame that is only wanted later is not worth more room.
    if (prefetch) return 0;
    // One that is shown now: give back everything not on screen and try
    // once more before giving up.
    MakeRoom(UINT64_MAX / 2, false);
    result = loader_.LoadFrame(path, &name);
  }
  if (result == kTextureFailed || (result == 1 && name == 0)) {
    failed_ = true;
    return kTextureFailed;
  }
  if (result != 1) {
    EndSeries(track, index);
    return 0;
  }
  uint32_t* cell = track.animation->frames->At(index);
  *cell = name;
  resident_.push_back(Entry{track.animation, index, bytes, tick_});
  ++stats_.uploads;
  ++stats_.residentCount;
  stats_.residentBytes += bytes;
  if (stats_.residentBytes > stats_.peakBytes) stats_.peakBytes = stats_.residentBytes;
  return 1;
}

int32_t FrameStreamer::Fetch(Animation* animation, uint32_t index) {
  Track* track = Find(animation);
  if (!track || index >= animation->FrameCount()) return 0;
  const uint32_t* cell = animation->frames->At(index);
  if (cell && *cell != 0) {
    Touch(animation, index);
    return 1;
  }
  if (failed_) return kTextureFailed;
  return Upload(*track, index, false);
}

void FrameStreamer::FetchCurrent(Animation* animation) {
  if (!animation) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t frame = static_cast<uint32_t>(animation->Frame());
    const uint32_t* cell = animation->frames->At(frame);
    const bool resident = cell && *cell != 0;
    const int32_t result = Fetch(animation, frame);
    if (result == 1) {
      if (!resident) ++stats_.misses;
      return;
    }
    if (result == kTextureFailed || animation->FrameCount() == 0) return;
  }
}

void FrameStreamer::Prepare(Animation* main, Animation* overlay) {
  ++tick_;
  Animation* layers[2] = {main, overlay};
  for (int i = 0; i < 2; ++i) {
    pinned_[i] = layers[i];
    pinnedFrame_[i] = layers[i] ? layers[i]->Frame() : -1;
  }
  for (int i = 0; i < 2; ++i) {
    FetchCurrent(layers[i]);
    // The series may have ended before the current frame: pin the new one.
    if (layers[i]) pinnedFrame_[i] = layers[i]->Frame();
  }

  if (!failed_) {
    // What each layer shows next, nearest first, alternating between them so
    // that neither falls behind; resident ones are kept fresh.
    uint32_t upcoming[2][kLookahead];
    uint32_t counts[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      if (!layers[i] || (i == 1 && layers[1] == layers[0])) continue;
      counts[i] = UpcomingFrames(*layers[i], kLookahead, upcoming[i]);
      for (uint32_t k = 0; k < counts[i]; ++k) Touch(layers[i], upcoming[i][k]);
    }
    uint32_t decoded = 0;
    for (uint32_t k = 0; k < kLookahead && decoded < kPrefetchPerFrame && !failed_; ++k) {
      for (int i = 0; i < 2 && decoded < kPrefetchPerFrame && !failed_; ++i) {
        if (k >= counts[i]) continue;
        Animation* animation = layers[i];
        if (upcoming[i][k] >= animation->FrameCount()) continue;
        const uint32_t* cell = animation->frames->At(upcoming[i][k]);
        if (cell && *cell != 0) continue;
        Track* track = Find(animation);
        if (!track) continue;
        if (Upload(*track, upcoming[i][k], true) == 1) ++decoded;
      }
    }
    // A frame ahead that gave no image ended its series there, which may
    // have moved the layer back to a frame that is not resident.
    for (int i = 0; i < 2; ++i) {
      if (!layers[i]) continue;
      const uint32_t* cell = layers[i]->frames->At(static_cast<uint32_t>(layers[i]->Frame()));
      if (cell && *cell == 0) FetchCurrent(layers[i]);
    }
  }

  if (failed_ && !reported_) {
    reported_ = true;
    ShowMessageBox(FocusedWindow(), GetLastErrorText(), "Error", kMbOk);
  }
}

}  // namespace kelvara
