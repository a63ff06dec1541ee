#include "plugin/visualizer_app.h"

#include <memory>
#include <new>

#include "anim/animation_set.h"
#include "common/last_error.h"
#include "common/platform.h"
#include "window/display_settings.h"
#include "window/gl_scene.h"
#include "window/render_window.h"
#include "window/splash_window.h"

namespace kelvara {
namespace {

// The splash shows how far a long preload has come.
class SplashProgress : public LoadProgress {
 public:
  explicit SplashProgress(SplashWindow* splash) : splash_(splash) {}
  void FramesLoaded(uint32_t done, uint32_t total) override {
    if (splash_) splash_->ShowProgress(done, total);
  }

 private:
  SplashWindow* splash_;
};

}  // namespace

const char kWindowTitle[] = "Kelvara " KELVARA_VERSION;
const char kOutOfMemoryText[] = "Not enough memory to start the visualisation.";

VisualizerApp::VisualizerApp(HINSTANCE module, HWND owner)
    : animationSet_(nullptr), renderWindow_(nullptr), instance_(module), parentWindow_(owner) {
  renderWindow_ = new (std::nothrow) RenderWindow(instance_, parentWindow_);
  animationSet_ = new (std::nothrow) AnimationSet();
  frameThread_ = GetCurrentThreadId();
  randomWord_ = ThreadWord();
}

VisualizerApp::~VisualizerApp() {
  delete animationSet_;
  delete renderWindow_;
}

int VisualizerApp::Start() {
  if (!renderWindow_ || !animationSet_) {
    SetLastErrorText(kOutOfMemoryText);
    return 0;
  }

  // Without a [Display] section these are the defaults: ask, switch the
  // display mode for full screen, a 640 x 480 window.
  const DisplaySettings display = ReadDisplaySettings(kSettingsPath);
  int fullscreen = 0;
  switch (display.start) {
    case StartChoice::kAsk:
      fullscreen = ShowMessageBox(nullptr, "Run fullscreen?", "Kelvara",
                                  kMbYesNo | kMbIconQuestion) == kIdYes;
      break;
    case StartChoice::kWindowed:
      fullscreen = 0;
      break;
    case StartChoice::kFullScreen:
      fullscreen = 1;
      break;
  }
  renderWindow_->UseDisplaySettings(display);
  // The display-mode switch always asks for the classic 640 x 480 mode; the
  // window size is the windowed client size.
  const bool modeSwitch = fullscreen && display.fullScreen == FullScreenKind::kModeSwitch;
  if (!renderWindow_->Create(kWindowTitle, modeSwitch ? kWindowWidth : display.windowWidth,
                             modeSwitch ? kWindowHeight : display.windowHeight, kWindowBits,
                             fullscreen)) {
    return 0;
  }
  // The context is current on this thread while everything loads; frames
  // may come from any thread, so it is let go as the start ends, whatever
  // its outcome. The first frame binds it where it is drawn.
  struct LetGoAtEnd {
    RenderWindow* window;
    ~LetGoAtEnd() { window->ReleaseContextOnThisThread(); }
  } letGo{renderWindow_};

  // The splash paints itself once as it is made; a preload that takes long
  // shows its progress on it. Without memory for it the load simply goes on
  // unannounced.
  std::unique_ptr<SplashWindow> splash(new (std::nothrow)
                                           SplashWindow(instance_, parentWindow_, kSplashBitmapId));

  // The window's GL context is current now, so the frames can be uploaded.
  SplashProgress progress(splash.get());
  animationSet_->SetLoadProgress(&progress);
  const int loaded = animationSet_->Load();
  animationSet_->SetLoadProgress(nullptr);
  if (!loaded) {
    splash.reset();
    return 0;
  }
  GlScene::SetUp();
  splash.reset();
  renderWindow_->Show();
  frameThread_ = GetCurrentThreadId();
  randomWord_ = ThreadWord();
  return 1;
}

void VisualizerApp::Frame() {
  // The window's messages wait in the queue of the thread that made it. A
  // host's own thread calling from elsewhere keeps its queue to itself: a
  // quit message posted there is the host's, not ours to drop.
  const bool windowThread = !renderWindow_ || renderWindow_->WindowThread() == 0 ||
                            renderWindow_->WindowThread() == GetCurrentThreadId();
  MSG message;
  int dispatched = 0;
  while (windowThread && dispatched < kMaxMessagesPerFrame &&
         PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    // A message is known to be waiting, so this does not block. It returns 0
    // for the quit request that Escape and the close box post: that is
    // taken off the queue and dropped, and the visualisation goes on until
    // the host calls Quit. -1 (an error) also ends the pump.
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    ++dispatched;
  }

  if (!animationSet_ || !renderWindow_) return;
  const DWORD caller = GetCurrentThreadId();
  if (caller != frameThread_) {
    SetThreadWord(randomWord_);
    frameThread_ = caller;
  }
  renderWindow_->NoteFrameThread();
  // Without the context (another thread would not let it go) the frame is
  // skipped; the next one tries again.
  if (renderWindow_->BeginContextUse()) {
    const ComposedFrame frame = animationSet_->Compose();
    // A streamed set makes both layers' frames resident before they are
    // drawn; a frame that could not be made keeps what the layer last showed.
    animationSet_->PrepareLayers(frame);
    GlScene(*renderWindow_).DrawFrame(frame);
    renderWindow_->Swap();
  }
  renderWindow_->EndContextUse();
  randomWord_ = ThreadWord();
}

void VisualizerApp::SetAudio(const uint8_t* spectrum, const uint8_t* waveform) {
  if (animationSet_) animationSet_->SetAudio(spectrum, waveform);
}

void VisualizerApp::Stop() {
  if (renderWindow_) renderWindow_->Destroy();
}

}  // namespace kelvara
