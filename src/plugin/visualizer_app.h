// One run of the visualisation, from the host's Init to its Quit: owns the
// rendering window and the animation set, and runs the start, per-frame and
// stop sequences: start and stop on the thread that calls Init and Quit,
// frames on whichever thread the host calls Render from.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kelvara {

class AnimationSet;
class RenderWindow;

// The window the animations play in.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kWindowBits = 16;
// The splash picture among the module's resources.
constexpr int kSplashBitmapId = 102;
// A flood of window messages may delay a frame, never starve it.
constexpr int kMaxMessagesPerFrame = 100;

// The rendering window's caption: the product's own name and version.
extern const char kWindowTitle[];
// The last-error text when a part of the application cannot be allocated.
extern const char kOutOfMemoryText[];

class VisualizerApp {
 public:
  // Stores the handles, then creates the rendering window object (which
  // seeds the random generator) and the empty animation set. Either pointer
  // is left null if its object cannot be allocated; Start then fails.
  VisualizerApp(HINSTANCE module, HWND owner);
  // Destroys the set, then the window object. Stop releases the window's
  // system resources and must come first.
  virtual ~VisualizerApp();

  VisualizerApp(const VisualizerApp&) = delete;
  VisualizerApp& operator=(const VisualizerApp&) = delete;

  // Asks for full screen (unless settings.ini's [Display] section gives the
  // answer), creates the window, loads the animations behind
  // the splash and shows the window. 1 when the visualisation is on screen,
  // 0 on failure (the last-error text says why, unless the window has
  // already told the user).
  int Start();
  // Serves up to kMaxMessagesPerFrame waiting messages of the window's
  // thread when called there, then draws and presents one frame. Never
  // waits. Any thread may call it: the GL context is bound to the caller for
  // the frame (and stays on the window's own thread, the player's case, from
  // frame to frame); another thread's queue is left alone.
  void Frame();
  // Where the host has just written the music, passed on to the animation
  // set before the frame; it reads the rows only when a [Music] setting asks
  // for them.
  void SetAudio(const uint8_t* spectrum, const uint8_t* waveform);
  // Releases the rendering window's system resources.
  void Stop();

  // The rendering window, or null when it could not be allocated.
  RenderWindow* Window() const { return renderWindow_; }

 private:
  AnimationSet* animationSet_;
  RenderWindow* renderWindow_;
  HINSTANCE instance_;
  HWND parentWindow_;
  // The random generator keeps its state per thread. A host that calls
  // Render from a new thread for every track would otherwise restart the
  // sequence from the same unseeded state each time: the state follows the
  // frames from thread to thread instead.
  DWORD frameThread_ = 0;
  uint32_t randomWord_ = 0;
};

}  // namespace kelvara
