// The window the visualisation is drawn in, with its device context and its
// OpenGL rendering context: optional full-screen display mode, a pixel-exact
// 2-D projection (one unit per pixel, origin at the bottom-left corner of the
// client area) and a window procedure that turns Escape and the close box
// into a quit request.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include "window/display_settings.h"

namespace kelvara {

class RenderWindow {
 public:
  // A null instance means the process's main module. Seeds the random
  // generator from the millisecond clock: this is the one place it is seeded.
  RenderWindow(HINSTANCE module, HWND owner);
  // Deletes the font lists only; the owner calls Destroy first.
  virtual ~RenderWindow();

  RenderWindow(const RenderWindow&) = delete;
  RenderWindow& operator=(const RenderWindow&) = delete;

  // Registers the class, switches the display when `fullscreenMode` is nonzero
  // (asking to fall back to a window when the mode is refused), creates the
  // hidden window, sets the pixel format, makes a GL context current on the
  // calling thread, projects for clientWidth x clientHeight and builds the font lists.
  // Returns 1, or 0 after telling the user; a failure once the window exists
  // has released everything obtained before its message is shown.
  int Create(const char* title, int clientWidth, int clientHeight, int bits, int fullscreenMode);
  // Viewport and orthographic projection for a client area of this size; a
  // height of 0 is taken as 1. Clears the back buffer to opaque black.
  void Resize(unsigned clientWidth, unsigned clientHeight);
  // Shows the window and gives it the foreground and the keyboard focus.
  void Show();
  BOOL Swap();

  // The GL context follows whichever thread draws. A context is current on
  // at most one thread at a time and only the thread holding it can let it
  // go, so every use of it (a frame, a resize from the window procedure, the
  // teardown) runs between BeginContextUse and EndContextUse, one at a time:
  // Begin makes it current on the calling thread when it is not already (a
  // thread still holding it is asked to let go) and reports whether that
  // worked; End lets it go again unless the caller is the window's own thread
  // and every frame has come from there (the player's case: after the first
  // frame the context simply stays, as it always did). Every Begin needs its
  // End, bound or not.
  bool BeginContextUse();
  void EndContextUse();
  // Called by the thread that is about to draw a frame, before
  // BeginContextUse: from then on that thread's uses count as frames.
  void NoteFrameThread();
  // Lets the context go if the calling thread holds it, as the end of Start
  // does and a thread that ends must (it would otherwise stay bound to a
  // thread that no longer exists).
  void ReleaseContextOnThisThread();
  // The context of the live window, for a thread that ends holding it.
  static HGLRC LiveContext();
  // The thread that made the window; its queue gets the window's messages.
  DWORD WindowThread() const { return windowThread_; }
  // Restores the display mode and the cursor (full screen only), then
  // releases the GL context, the device context, the window and the class.
  // Reports each failed release and carries on. Safe to call twice. When the
  // host destroyed the window (or its owner, which takes it along) before
  // this, what is left is released without a word: nothing failed.
  void Destroy();
  // 96 bitmap-font display lists for the codes 32..127 from fontBase.
  void BuildFont();
  void DeleteFont();

  // Takes the opt-in [Display] behaviour; call before Create. Without it, or
  // with the defaults, the window behaves as described above. With desktop
  // full screen, Create's `fullscreen` makes a borderless window over the
  // whole monitor the parent window is on, at its own resolution, with
  // width x height kept as the windowed size; Alt+Enter toggles it.
  void UseDisplaySettings(const DisplaySettings& settings);
  // Desktop full screen on or off in place: same window, device context and
  // GL context. Leaving it puts the window back where it was. Does nothing
  // unless desktop full screen is chosen and the window exists.
  void SetDesktopFullScreen(bool on);

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Test seam: makes one step of Create or Destroy report failure. For a
  // Create step the call is not made; for a Destroy step the release is made
  // and its result then taken as failed, so nothing leaks in a test run.
  enum class Step {
    kNone,
    kRegisterClass,
    kChangeDisplayMode,
    kCreateWindow,
    kGetDeviceContext,
    kChoosePixelFormat,
    kSetPixelFormat,
    kCreateContext,
    kMakeCurrent,
    kReleaseCurrent,
    kDeleteContext,
    kReleaseDeviceContext,
    kDestroyWindow,
    kUnregisterClass,
  };
  static void FailStepForTesting(Step step);

  // What Create made and the state it left, for the drawing code and tests.
  HWND Handle() const { return window_; }
  HDC DeviceContext() const { return deviceContext_; }
  HGLRC GlContext() const { return glContext_; }
  HWND ParentWindow() const { return parentWindow_; }
  HINSTANCE Instance() const { return instance_; }
  // The size the projection covers: the client area, or in desktop full
  // screen the picture's part of it.
  unsigned Width() const { return width_; }
  unsigned Height() const { return height_; }
  int ColorBits() const { return colorBits_; }
  // Nonzero while the display mode is switched for full screen.
  int Fullscreen() const { return fullscreen_; }
  // The first of the font's display lists.
  GLuint FontBase() const { return fontBase_; }
  // True while the window covers the monitor as desktop full screen.
  bool DesktopFullScreen() const { return desktopFullScreen_; }
  // True when Create set a swap interval of 1 through WGL_EXT_swap_control.
  bool SwapIntervalSet() const { return swapIntervalSet_; }

 private:
  // The window, its device context and pixel format, and the GL context made
  // current: the message of the first step that fails, or null. What was
  // obtained stays in the fields for Destroy.
  const char* CreateWindowAndContext(const char* title, DWORD style, DWORD exStyle, int x, int y,
                                     const RECT& rect);

  void SetSwapInterval();
  // Desktop full screen: the window over the whole monitor it is on.
  void CoverMonitor();
  // Clears what the picture leaves of the back buffer to black.
  void ClearBars();
  // Resize on behalf of the window procedure: with the context when it can
  // be had, otherwise at the start of the next frame.
  void ResizeWithContext(unsigned clientWidth, unsigned clientHeight);
  // The window's current client size, projected; for a deferred resize.
  void ResizeToClient();
  // Asks the window's thread, through its message queue, to let the context
  // go; true when it was let go or was not held there.
  bool AskWindowThreadToRelease();

  HWND parentWindow_;
  GLuint fontBase_;
  int colorBits_;
  unsigned height_;
  unsigned width_;
  HGLRC glContext_;
  HDC deviceContext_;
  HWND window_;
  HINSTANCE instance_;
  int fullscreen_;
  bool desktopFullScreen_ = false;
  bool swapIntervalSet_ = false;

  DisplaySettings settings_;
  // The window's outer rectangle to go back to when desktop full screen ends.
  RECT windowedRect_ = {};
  // The client area and the picture's place in it, for ClearBars.
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  PictureRect picture_ = {};
  // Set while desktop full screen keeps the cursor hidden.
  bool cursorHidden_ = false;
  // Set while this object holds the class registration, so that a second
  // Destroy does not try to unregister a class it no longer owns.
  bool classRegistered_ = false;

  // The thread that made the window; its messages arrive there.
  DWORD windowThread_ = 0;
  // Whether frames have come from the window's thread, and from any other.
  volatile LONG framesOnWindowThread_ = 0;
  volatile LONG framesElsewhere_ = 0;
  // A resize the window procedure could not make without the context.
  volatile LONG resizePending_ = 0;
  // One use of the context at a time, whatever thread it comes from. Uses
  // nest on one thread (a resize inside a frame); the outermost one binds
  // and lets go, giving back a context of the caller's own it replaced.
  CRITICAL_SECTION contextLock_;
  int useDepth_ = 0;
  bool useBound_ = false;
  bool boundHere_ = false;
  HGLRC previousContext_ = nullptr;
  HDC previousDc_ = nullptr;
};

}  // namespace kelvara
