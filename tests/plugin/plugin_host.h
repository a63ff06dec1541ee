// A stand-in host for the plug-in tests: loads a copy of the real DLL from a
// folder laid out as a media player's plug-in folder, drives it through its
// records, and answers the DLL's real message boxes.
#pragma once

#include <windows.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "plugin/vis_records.h"

namespace kelvara::testing {

// A message box as the user saw it: its owner, caption and text, and the
// MB_* style read back from its buttons and icon.
struct SeenBox {
  HWND owner;
  std::string text;
  std::string caption;
  unsigned style;
};

// While alive, every message box that activates on this thread is recorded
// and answered: with the next queued button, or No (Yes/No boxes) or OK.
// It works on real dialogs through a CBT hook, so it sees the DLL's boxes,
// which the test program's own seams cannot reach.
class BoxAnswerer {
 public:
  BoxAnswerer();
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  void QueueAnswer(int buttonId) { answers_.push_back(buttonId); }
  const std::vector<SeenBox>& boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  void Answer(HWND dialog);

  HHOOK hook_;
  std::vector<SeenBox> boxes_;
  std::deque<int> answers_;
  std::set<HWND> answered_;
};

// Writes a 24-bit bottom-up BMP of one colour.
std::string SolidBitmap(int width, int height, unsigned char red, unsigned char green,
                        unsigned char blue);

// The path the build left the plug-in at, as Wine reads it.
std::string BuiltPluginPath();

// The plug-in loaded as a host loads it: LoadLibraryA, the export, module 0,
// and the host's fields filled in.
class LoadedPlugin {
 public:
  LoadedPlugin() = default;
  ~LoadedPlugin() { Unload(); }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  // False (with a test failure) if the library or its records are missing.
  bool Load(const std::string& path, HWND parentWindow = nullptr);
  void Unload();

  HMODULE library() const { return library_; }
  VisHeader* header() const { return header_; }
  VisModule* module() const { return module_; }

  void Config() { module_->config(module_); }
  int Init() { return module_->init(module_); }
  int Render() { return module_->render(module_); }
  void Quit() { module_->quit(module_); }

 private:
  HMODULE library_ = nullptr;
  VisHeader* header_ = nullptr;
  VisModule* module_ = nullptr;
};

// The rendering windows on this thread ("OpenGLRenderingWindowClass").
std::vector<HWND> RenderWindows();
// All windows that belong to this thread.
int ThreadWindowCount();

}  // namespace kelvara::testing
