// Start-up of the plug-in on the sample data set, split into its parts:
// decoding every frame (LoadBitmapFile), building the frames' textures
// (LoadFrameTexture less the decoding), and the rest of VisualizerApp::Start
// (rendering window, splash, scene); then the time of a frame once running.
// Prints figures and ratios; asserts nothing about time.
//
//   kelvara_startup_bench.exe [DATA_FOLDER] [--passes N] [--starts N] [--frames N]
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anim/animation_set.h"
#include "common/platform.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"
#include "image/texture_upload.h"
#include "plugin/visualizer_app.h"
#include "window/render_window.h"
#include "window/splash_window.h"

namespace kelvara {
namespace {

struct Options {
  const char* dataFolder = KELVARA_BENCH_DATA_DIR;
  int passes = 7;
  int starts = 3;
  int frames = 300;
};

struct FrameSeries {
  std::string name;
  std::vector<std::string> paths;
  int width = 0;
  int height = 0;
  int bitCount = 0;
};

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Nearest rank: the smallest value with at least `fraction` of all at or
// below it.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  size_t rank = static_cast<size_t>(fraction * values.size() + 0.999999);
  if (rank < 1) rank = 1;
  if (rank > values.size()) rank = values.size();
  return values[rank - 1];
}

double Median(const std::vector<double>& values) {
  return Percentile(values, 0.5);
}

// The best of several passes: on a shared machine other work only ever adds
// time, so the fastest pass is the closest to what the code itself costs,
// and figures taken in different passes can be subtracted.
double Best(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double Ratio(double a, double b) {
  return b > 0.0 ? a / b : 0.0;
}

// Message boxes go here instead of the screen: "Run fullscreen?" is answered
// No (windowed, as a host on this screen would run), anything else is a
// broken data set and counted.
int g_unexpectedBoxes = 0;
int AnswerBox(void*, const char* text, const char* caption, unsigned) {
  if (std::strcmp(text, "Run fullscreen?") == 0) return kIdNo;
  ++g_unexpectedBoxes;
  std::fprintf(stderr, "unexpected message box \"%s\": %s\n", caption, text);
  return kIdOk;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The animations of ".\settings.ini" and their frame files, found as the
// plug-in finds them: anim1, anim2, ... up to the first missing key, frames
// numbered from 1 up to the first missing file.
std::vector<FrameSeries> ListFrames() {
  std::vector<FrameSeries> series;
  for (int i = 1;; ++i) {
    char key[16];
    char name[260];
    std::snprintf(key, sizeof key, "anim%d", i);
    if (GetPrivateProfileStringA("Animations", key, "", name, sizeof name, ".\\settings.ini") == 0)
      break;
    FrameSeries one;
    one.name = name;
    for (int number = 1;; ++number) {
      char path[260];
      std::snprintf(path, sizeof path, ".\\animations\\%s\\%s%d.bmp", name, name, number);
      if (!FileExists(path)) break;
      one.paths.push_back(path);
    }
    if (!one.paths.empty()) {
      MappedFile file;
      BitmapDescription description;
      if (MapFileReadOnly(one.paths[0].c_str(), &file)) {
        if (DescribeBitmap(file.data, file.size, &description) == BitmapStatus::kOk) {
          one.width = description.width;
          one.height = description.height;
          one.bitCount = description.bitCount;
        }
        UnmapFile(&file);
      }
    }
    series.push_back(one);
  }
  return series;
}

void DeleteTextures(std::vector<GLuint>* names) {
  if (!names->empty()) glDeleteTextures(static_cast<GLsizei>(names->size()), names->data());
  names->clear();
}

// One pass over a series. Every frame goes through each step in turn, so
// that the figures are subtracted from one another share the same moment of
// a busy machine:
//   decode   LoadBitmapFile, image freed
//   file     of it, the file: MapFileReadOnly and UnmapFile
//   convert  of it, the pixels: DecodeBitmap on the mapped bytes
//   probe    a readability probe as the runtime makes it (fopen "r")
//   present  LoadBitmapIfPresent, the decoding as LoadFrameTexture asks for it
//   texture  LoadFrameTexture, the whole of one frame's start-up
struct PassTimes {
  double decode = 0, file = 0, convert = 0, probe = 0, present = 0, texture = 0;
};

PassTimes FramePass(const FrameSeries& series) {
  PassTimes times;
  std::vector<GLuint> names;
  for (const std::string& path : series.paths) {
    double start = NowMs();
    FreeRgbImage(LoadBitmapFile(path.c_str()));
    times.decode += NowMs() - start;

    start = NowMs();
    MappedFile file;
    const bool mapped = MapFileReadOnly(path.c_str(), &file);
    times.file += NowMs() - start;
    start = NowMs();
    RgbImage* image = nullptr;
    if (mapped) DecodeBitmap(file.data, file.size, &image);
    FreeRgbImage(image);
    times.convert += NowMs() - start;
    start = NowMs();
    UnmapFile(&file);
    times.file += NowMs() - start;

    start = NowMs();
    std::FILE* probe = std::fopen(path.c_str(), "r");
    if (probe) std::fclose(probe);
    times.probe += NowMs() - start;

    start = NowMs();
    FreeRgbImage(LoadBitmapIfPresent(path.c_str()));
    times.present += NowMs() - start;

    uint32_t cell = 0;
    start = NowMs();
    if (LoadFrameTexture(path.c_str(), &cell) == 1) names.push_back(cell);
    times.texture += NowMs() - start;
  }
  DeleteTextures(&names);
  return times;
}

// The GL half on its own, from images decoded beforehand: the mipmap chain as
// LoadFrameTexture builds it, and for comparison the full-size level alone.
double GlPass(const std::vector<RgbImage*>& images, bool chain) {
  std::vector<GLuint> names;
  const double start = NowMs();
  for (const RgbImage* image : images) {
    GLuint name = 0;
    glGenTextures(1, &name);
    names.push_back(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(chain ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_REPEAT));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (chain) {
      gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE,
                        image->data);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, 3, image->width, image->height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                   image->data);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  glFinish();
  const double elapsed = NowMs() - start;
  DeleteTextures(&names);
  return elapsed;
}

// A real "Run fullscreen?" box, answered No by a hook the moment it
// activates, as vishost answers it: what showing and removing it costs.
HHOOK g_boxHook = nullptr;
LRESULT CALLBACK AnswerNoWhenActive(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    char className[16] = {};
    HWND dialog = reinterpret_cast<HWND>(wParam);
    GetClassNameA(dialog, className, sizeof className);
    if (std::strcmp(className, "#32770") == 0) PostMessageA(dialog, WM_COMMAND, IDNO, 0);
  }
  return CallNextHookEx(g_boxHook, code, wParam, lParam);
}

double RealQuestionBox() {
  g_boxHook = SetWindowsHookExA(WH_CBT, &AnswerNoWhenActive, nullptr, GetCurrentThreadId());
  const double start = NowMs();
  MessageBoxA(nullptr, "Run fullscreen?", "Kelvara", MB_YESNO | MB_ICONQUESTION);
  const double elapsed = NowMs() - start;
  UnhookWindowsHookEx(g_boxHook);
  g_boxHook = nullptr;
  return elapsed;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    int* count = nullptr;
    if (std::strcmp(argv[i], "--passes") == 0) count = &options->passes;
    if (std::strcmp(argv[i], "--starts") == 0) count = &options->starts;
    if (std::strcmp(argv[i], "--frames") == 0) count = &options->frames;
    if (count) {
      if (i + 1 >= argc || (*count = std::atoi(argv[i + 1])) < 1) return false;
      ++i;
    } else if (argv[i][0] == '-') {
      return false;
    } else {
      options->dataFolder = argv[i];
    }
  }
  return true;
}

struct SeriesFigures {
  double decode = 0, file = 0, convert = 0, probe = 0, present = 0;
  double upload = 0, chain = 0, level = 0;
};

// Runs `work` on a thread of its own while this thread, the window's,
// serves its messages, as a host's window thread does while its playback
// thread calls Render.
template <typename Work>
void OnAnotherThread(Work work) {
  struct Call {
    static DWORD WINAPI Main(void* param) {
      (*static_cast<Work*>(param))();
      return 0;
    }
  };
  HANDLE thread = CreateThread(nullptr, 0, &Call::Main, &work, 0, nullptr);
  if (!thread) return;
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  CloseHandle(thread);
}

// Frames, and the context's binding alone, on the window's thread (the
// player's case: bound once, then kept) and on another thread (bound and
// let go at every frame).
struct BindingFigures {
  std::vector<double> sameFrames, otherFrames, sameBinding, otherBinding;
};

void MeasureBinding(VisualizerApp* app, int frames, BindingFigures* figures) {
  RenderWindow* window = app->Window();
  auto bindings = [window](std::vector<double>* out, int count) {
    for (int i = 0; i < count; ++i) {
      const double start = NowMs();
      window->NoteFrameThread();
      window->BeginContextUse();
      window->EndContextUse();
      out->push_back(NowMs() - start);
    }
  };
  for (int frame = 0; frame < frames; ++frame) {
    const double start = NowMs();
    app->Frame();
    figures->sameFrames.push_back(NowMs() - start);
  }
  bindings(&figures->sameBinding, frames);
  OnAnotherThread([&] {
    for (int frame = 0; frame < frames; ++frame) {
      const double start = NowMs();
      app->Frame();
      figures->otherFrames.push_back(NowMs() - start);
    }
    bindings(&figures->otherBinding, frames);
  });
}

double CreateWindowMs(RenderWindow* window) {
  const double start = NowMs();
  if (!window->Create("Kelvara start-up benchmark", kWindowWidth, kWindowHeight, kWindowBits, 0))
    return -1.0;
  return NowMs() - start;
}

int Run(const Options& options) {
  if (!SetCurrentDirectoryA(options.dataFolder)) {
    std::fprintf(stderr, "cannot enter the data folder %s\n", options.dataFolder);
    return 1;
  }
  SetMessageBoxForTesting(&AnswerBox);
  const std::vector<FrameSeries> all = ListFrames();
  size_t frameCount = 0;
  for (const FrameSeries& series : all) frameCount += series.paths.size();
  if (all.empty() || frameCount == 0) {
    std::fprintf(stderr, "no animations in %s\n", options.dataFolder);
    return 1;
  }
  const HINSTANCE self = GetModuleHandleA(nullptr);
  std::printf("Kelvara start-up, data folder %s\n", options.dataFolder);
  std::printf("%zu animations, %zu frames; times in ms, best of %d passes\n\n", all.size(),
              frameCount, options.passes);

  // The first GL context of a process also loads and starts the driver, as
  // the plug-in's Init does in a host that draws nothing with GL itself.
  RenderWindow coldWindow(self, nullptr);
  const double coldCreateMs = CreateWindowMs(&coldWindow);
  coldWindow.Destroy();
  // The rendering window as Start makes it (windowed, never shown) gives the
  // GL context for the uploads.
  RenderWindow window(self, nullptr);
  const double warmCreateMs = CreateWindowMs(&window);
  if (coldCreateMs < 0.0 || warmCreateMs < 0.0) {
    std::fprintf(stderr, "the rendering window could not be created\n");
    return 1;
  }
  double start = NowMs();
  window.DeleteFont();
  window.BuildFont();
  const double fontMs = NowMs() - start;
  std::printf("GL: %s, %s\n\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));

  // The first pass reads the files from a colder cache; it is shown apart.
  double firstPass = 0.0;
  for (const FrameSeries& series : all) firstPass += FramePass(series).texture;
  std::vector<SeriesFigures> figures(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    std::vector<double> decode, file, convert, probe, present, texture, chain, level;
    for (int pass = 0; pass < options.passes; ++pass) {
      const PassTimes times = FramePass(all[i]);
      decode.push_back(times.decode);
      file.push_back(times.file);
      convert.push_back(times.convert);
      probe.push_back(times.probe);
      present.push_back(times.present);
      texture.push_back(times.texture);
    }
    std::vector<RgbImage*> images;
    for (const std::string& path : all[i].paths) images.push_back(LoadBitmapFile(path.c_str()));
    images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
    for (int pass = 0; pass < options.passes; ++pass) {
      chain.push_back(GlPass(images, true));
      level.push_back(GlPass(images, false));
    }
    for (RgbImage* image : images) FreeRgbImage(image);
    SeriesFigures& f = figures[i];
    f.decode = Best(decode);
    f.file = Best(file);
    f.convert = Best(convert);
    f.probe = Best(probe);
    f.present = Best(present);
    // What LoadFrameTexture adds to the decoding: the probe and the GL work.
    f.upload = Best(texture) - f.decode;
    f.chain = Best(chain);
    f.level = Best(level);
  }
  window.Destroy();

  // The whole load as Start runs it: frames and settings of every animation.
  // A fresh context each time, so that the textures go with it.
  std::vector<double> loadMs;
  for (int pass = 0; pass < options.passes; ++pass) {
    RenderWindow loadWindow(self, nullptr);
    if (CreateWindowMs(&loadWindow) < 0.0) return 1;
    AnimationSet set;
    start = NowMs();
    const int loaded = set.Load();
    loadMs.push_back(NowMs() - start);
    loadWindow.Destroy();
    if (!loaded) {
      std::fprintf(stderr, "AnimationSet::Load failed\n");
      return 1;
    }
  }
  const double load = Best(loadMs);

  SeriesFigures sum;
  std::printf("%-8s %6s %8s %4s | %7s %8s %7s | %6s %7s | %7s %6s | %7s %7s %6s\n", "", "frames",
              "size", "bits", "decode", "open+map", "convert", "probe", "present", "upload",
              "up/dec", "mipmaps", "level 0", "mip/l0");
  auto row = [](const char* name, size_t frames, const char* size, const char* bits,
                const SeriesFigures& f) {
    std::printf(
        "%-8s %6zu %8s %4s | %7.1f %8.1f %7.1f | %6.1f %7.1f | %7.1f %6.2f | %7.1f %7.1f %6.2f\n",
        name, frames, size, bits, f.decode, f.file, f.convert, f.probe, f.present, f.upload,
        Ratio(f.upload, f.decode), f.chain, f.level, Ratio(f.chain, f.level));
  };
  for (size_t i = 0; i < all.size(); ++i) {
    const SeriesFigures& f = figures[i];
    char size[24], bits[8];
    std::snprintf(size, sizeof size, "%dx%d", all[i].width, all[i].height);
    std::snprintf(bits, sizeof bits, "%d", all[i].bitCount);
    row(all[i].name.c_str(), all[i].paths.size(), size, bits, f);
    sum.decode += f.decode;
    sum.file += f.file;
    sum.convert += f.convert;
    sum.probe += f.probe;
    sum.present += f.present;
    sum.upload += f.upload;
    sum.chain += f.chain;
    sum.level += f.level;
  }
  row("all", frameCount, "", "", sum);
  std::printf(
      "decode: LoadBitmapFile = open+map (MapFileReadOnly, UnmapFile) + convert (DecodeBitmap);\n"
      "  per frame %.3f, of it open+map %.3f\n"
      "probe: fopen \"r\" + fclose; present: LoadBitmapIfPresent (the readability probe and\n"
      "  the decoding), present/(probe+decode) %.2f\n"
      "upload: LoadFrameTexture - decode (the GL work and any probe beyond the decoding);\n  per "
      "frame %.3f\n"
      "  mipmaps: gluBuild2DMipmaps alone on decoded frames; level 0: glTexImage2D of the\n"
      "  frame alone, no chain\n"
      "LoadFrameTexture over all frames: %.1f; its first pass (colder file cache) %.1f\n\n",
      sum.decode / frameCount, sum.file / frameCount, Ratio(sum.present, sum.probe + sum.decode),
      sum.upload / frameCount, sum.decode + sum.upload, firstPass);

  // The window-manager parts of the rest, on their own.
  std::vector<double> splashShow, splashRemove, question;
  for (int i = 0; i < options.starts; ++i) {
    start = NowMs();
    SplashWindow* splash = new SplashWindow(self, nullptr, kSplashBitmapId);
    splashShow.push_back(NowMs() - start);
    start = NowMs();
    delete splash;
    splashRemove.push_back(NowMs() - start);
    question.push_back(RealQuestionBox());
  }

  // Whole starts: the sequence Init runs, with the question answered by the
  // seam; then frames as the host's Render calls make them.
  std::vector<double> startMs, stopMs, frameMs;
  for (int i = 0; i < options.starts; ++i) {
    VisualizerApp app(self, nullptr);
    start = NowMs();
    const int started = app.Start();
    startMs.push_back(NowMs() - start);
    if (!started) {
      std::fprintf(stderr, "Start failed\n");
      app.Stop();
      return 1;
    }
    if (i == 0) {
      for (int frame = 0; frame < options.frames; ++frame) {
        start = NowMs();
        app.Frame();
        frameMs.push_back(NowMs() - start);
      }
    }
    start = NowMs();
    app.Stop();
    stopMs.push_back(NowMs() - start);
  }

  // The context's binding: a fresh run whose frames come first from the
  // window's thread, then from another.
  BindingFigures binding;
  {
    VisualizerApp app(self, nullptr);
    if (app.Start()) MeasureBinding(&app, options.frames, &binding);
    app.Stop();
  }

  const double whole = Best(startMs);
  const double removed = Best(splashRemove);
  const double settings = load - sum.decode - sum.upload;
  const double rest = whole - load;
  auto line = [whole](const char* what, double ms) {
    std::printf("  %-44s %8.1f %6.1f%%\n", what, ms, 100.0 * Ratio(ms, whole));
  };
  std::printf("VisualizerApp::Start, best of %d: %.1f\n", options.starts, whole);
  line("decode (LoadBitmapFile)", sum.decode);
  line("upload (LoadFrameTexture - decode)", sum.upload);
  line("settings files (AnimationSet::Load - both)", settings);
  line("rest (Start - AnimationSet::Load)", rest);
  line("  of it, splash removed (on its own)", removed);
  line("  of it, window Create (on its own)", warmCreateMs);
  std::printf(
      "  window Create first in the process %.1f, of it font lists %.1f; splash shown %.1f\n",
      coldCreateMs, fontMs, Best(splashShow));
  const double quiet = whole - removed;
  std::printf(
      "Start without the splash removal: %.1f; decode %.1f%%, upload %.1f%%, "
      "upload/decode %.2f\n",
      quiet, 100.0 * Ratio(sum.decode, quiet), 100.0 * Ratio(sum.upload, quiet),
      Ratio(sum.upload, sum.decode));
  std::printf(
      "Before Start, in Init through a host: the real \"Run fullscreen?\" box, answered "
      "at once: %.1f\n",
      Best(question));
  std::printf("Stop (the window shown, then destroyed): %.1f\n", Best(stopMs));
  std::printf(
      "Render (Frame: pump, Compose and draw, Swap), %zu frames: median %.3f, "
      "p99 %.3f, p99/median %.2f\n",
      frameMs.size(), Median(frameMs), Percentile(frameMs, 0.99),
      Ratio(Percentile(frameMs, 0.99), Median(frameMs)));
  if (!binding.sameFrames.empty()) {
    const double same = Median(binding.sameFrames);
    const double other = Median(binding.otherFrames);
    std::printf(
        "Render from the window's thread (context kept), %zu frames: median %.3f, p99 %.3f\n"
        "Render from another thread (context bound and let go each frame): median %.3f, "
        "p99 %.3f; other/same %.2f, difference %+.3f per frame\n"
        "  binding alone (BeginContextUse + EndContextUse): window's thread median %.4f, "
        "another thread median %.4f\n",
        binding.sameFrames.size(), same, Percentile(binding.sameFrames, 0.99), other,
        Percentile(binding.otherFrames, 0.99), Ratio(other, same), other - same,
        Median(binding.sameBinding), Median(binding.otherBinding));
  }
  SetMessageBoxForTesting(nullptr);
  return g_unexpectedBoxes ? 1 : 0;
}

}  // namespace
}  // namespace kelvara

int main(int argc, char** argv) {
  kelvara::Options options;
  if (!kelvara::ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: kelvara_startup_bench [DATA_FOLDER] [--passes N] [--starts N] "
                 "[--frames N]\n");
    return 2;
  }
  const int status = kelvara::Run(options);
  std::fflush(stdout);
  return status;
}
