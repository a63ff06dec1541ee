/*
 * Installs three hooks on the calling thread and does all its work inside their callbacks. The CBT
 * hook catches each dialog as it activates and marks it with a window property so it is read only
 * once. It then enumerates the dialog's controls into buttons, icon and text, infers the box
 * style, logs a "box" line and, when an answerer is set, posts a click on the chosen button. The
 * two message hooks turn the quit message, or an Escape or close outside any dialog, into one stop
 * request. Every callback reads the file-level settings copied by InstallBoxHook, so that call
 * must come before the first box.
 */
#include "box_hook_win32.h"

#include <string>
#include <vector>

namespace vishost {

namespace {

// One visualisation thread, so one set of hooks per process.
BoxHookSettings g_settings;
// Kept so each callback can pass the event on through CallNextHookEx and RemoveBoxHook can undo
// them; null while not installed.
HHOOK g_cbtHook = nullptr;
HHOOK g_getMessageHook = nullptr;
HHOOK g_callWindowHook = nullptr;

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  int length = GetWindowTextLengthA(window);
  // The buffer holds the reported length, the terminator and one spare byte, all zeroed, so the
  // result still ends in a zero if the text shrank between the two calls.
  std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
  GetWindowTextA(window, buffer.data(), length + 1);
  return buffer.data();
}

bool IsDialog(HWND window) {
  return window != nullptr && ClassOf(window) == "#32770";
}

struct BoxContents {
  std::string text;
  ButtonSet buttons = 0;
  BoxIcon icon = BoxIcon::kNone;
};

// Matches the handle against the system's standard icons by handle equality; a custom icon, or
// none, yields kNone.
BoxIcon IconKind(HICON icon) {
  if (icon == nullptr) return BoxIcon::kNone;
  if (icon == LoadIconA(nullptr, MAKEINTRESOURCEA(32513))) return BoxIcon::kStop;  // IDI_HAND
  if (icon == LoadIconA(nullptr, MAKEINTRESOURCEA(32514))) return BoxIcon::kQuestion;
  if (icon == LoadIconA(nullptr, MAKEINTRESOURCEA(32515))) return BoxIcon::kExclamation;
  if (icon == LoadIconA(nullptr, MAKEINTRESOURCEA(32516))) return BoxIcon::kInformation;
  return BoxIcon::kNone;
}

// EnumChildWindows calls this once for each descendant control, and it only adds to the
// BoxContents passed through param; returning TRUE lets it visit every control. Only visible
// buttons with ids from OK to No are counted: a box showing Yes and No sets buttons to
// (1<<6)|(1<<7) = 0xC0. The first non-icon static control with non-empty text supplies the message
// text.
BOOL CALLBACK ReadControl(HWND control, LPARAM param) {
  auto* contents = reinterpret_cast<BoxContents*>(param);
  std::string cls = ClassOf(control);
  LONG style = GetWindowLongA(control, GWL_STYLE);
  // Buttons the system left out are destroyed or never made visible.
  bool visible = (style & WS_VISIBLE) != 0;
  if (lstrcmpiA(cls.c_str(), "Button") == 0) {
    int id = GetDlgCtrlID(control);
    if (visible && id >= kButtonOk && id <= kButtonNo) contents->buttons |= ButtonBit(id);
  } else if (lstrcmpiA(cls.c_str(), "Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      if (visible) {
        auto icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
        BoxIcon kind = IconKind(icon);
        if (kind != BoxIcon::kNone) contents->icon = kind;
      }
    } else if (contents->text.empty()) {
      contents->text = TextOf(control);
    }
  }
  return TRUE;
}

// When the answerer is null the box is left to the user and logged as answer=user; a choice with
// button 0 is logged but posts nothing.
void HandleBox(HWND dialog) {
  BoxContents contents;
  EnumChildWindows(dialog, ReadControl, reinterpret_cast<LPARAM>(&contents));
  unsigned style = InferBoxStyle(contents.buttons, contents.icon);
  LogLine line("box");
  line.Text("caption", TextOf(dialog)).Text("text", contents.text).Hex("style", style);
  if (g_settings.answerer != nullptr) {
    BoxChoice choice = g_settings.answerer->Choose(contents.buttons);
    line.Word("answer", ButtonName(choice.button)).Int("queued", choice.fromQueue ? 1 : 0);
    if (!choice.note.empty()) line.Text("note", choice.note);
    if (choice.button != 0) {
      // The dialog's modal loop has not started yet; the click waits in its
      // queue and ends the box as soon as the loop runs.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(choice.button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, choice.button)));
    }
  } else {
    line.Word("answer", "user");
  }
  if (g_settings.log != nullptr) g_settings.log->Write(line);
}

// The flag is set with InterlockedExchange, so only the first of several triggers logs a
// stop-request line and later ones stay silent. A null flag pointer turns stopping off.
void RequestStop(const char* why) {
  if (g_settings.stopRequested == nullptr) return;
  if (InterlockedExchange(g_settings.stopRequested, 1) == 0 && g_settings.log != nullptr) {
    g_settings.log->Write(LogLine("stop-request").Text("reason", why));
  }
}

// Escape or a close inside a message box belongs to the box, not to the run, so the root window of
// the target is what gets checked.
bool InsideDialog(HWND window) {
  return window != nullptr && IsDialog(GetAncestor(window, GA_ROOT));
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    // The property marks a dialog already handled, so a second activation of the same box is
    // neither logged nor answered again.
    if (IsDialog(window) && GetPropA(window, "vishost.seen") == nullptr) {
      // A box is activated again whenever it regains focus; read it once.
      SetPropA(window, "vishost.seen", reinterpret_cast<HANDLE>(1));
      HandleBox(window);
    }
  } else if (code == HCBT_DESTROYWND) {
    // Any window being destroyed drops the mark; windows that never had one are unaffected.
    RemovePropA(reinterpret_cast<HWND>(wParam), "vishost.seen");
  }
  return CallNextHookEx(g_cbtHook, code, wParam, lParam);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  // Only messages actually taken off the queue count, so a peek that leaves a message in place
  // cannot trigger a stop before the message is really removed.
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (message->message == WM_QUIT) {
      RequestStop("the plug-in posted its quit message");
    } else if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE &&
               !InsideDialog(message->hwnd)) {
      RequestStop("Escape pressed in the plug-in's window");
    }
  }
  return CallNextHookEx(g_getMessageHook, code, wParam, lParam);
}

LRESULT CALLBACK CallWindowHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (message->message == WM_CLOSE && !InsideDialog(message->hwnd)) {
      RequestStop("the plug-in's window was closed");
    }
  }
  return CallNextHookEx(g_callWindowHook, code, wParam, lParam);
}

}  // namespace

// Settings are copied before any hook exists, so the callbacks never see stale values. If any of
// the three hooks fails, those already installed are removed, leaving either all three hooks or
// none.
bool InstallBoxHook(const BoxHookSettings& settings) {
  g_settings = settings;
  DWORD thread = GetCurrentThreadId();
  g_cbtHook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, thread);
  g_getMessageHook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, thread);
  g_callWindowHook = SetWindowsHookExA(WH_CALLWNDPROC, CallWindowHook, nullptr, thread);
  if (g_cbtHook == nullptr || g_getMessageHook == nullptr || g_callWindowHook == nullptr) {
    RemoveBoxHook();
    return false;
  }
  return true;
}

void RemoveBoxHook() {
  // Each handle is nulled after unhooking, so a second call does nothing.
  for (HHOOK* hook : {&g_cbtHook, &g_getMessageHook, &g_callWindowHook}) {
    if (*hook != nullptr) UnhookWindowsHookEx(*hook);
    *hook = nullptr;
  }
}

}  // namespace vishost
