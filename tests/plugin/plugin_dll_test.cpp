// The DLL as a file and as a loaded module: what a host finds in it before
// any run starts, and the configuration message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/plugin_host.h"

namespace kelvara::testing {
namespace {

// The exact text the configuration box must show. KELVARA_VERSION is spliced in by string-literal
// concatenation, so the expectation follows whatever version the build defines.
const char kExpectedConfigText[] =
    "Kelvara " KELVARA_VERSION
    "\nFlip-book animations played in an OpenGL window.\n\n"
    "Sorry, no configuration options at this time.\n\n"
    "But feel free to play with the .INI files if you wish (see ReadMe.txt).";

// The DLL's own headers, mapped as an image without loading what it imports,
// so a stray dependency is named rather than failing the load.
TEST(PluginFile, IsA32BitDllWithOneExportThatImportsSystemLibrariesOnly) {
  // DONT_RESOLVE_DLL_REFERENCES maps the image without loading its imports or running its entry
  // point. The headers can therefore be read even when an imported DLL is missing.
  HMODULE image = LoadLibraryExA(BuiltPluginPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(image, nullptr) << BuiltPluginPath();
  const char* base = reinterpret_cast<const char*>(image);
  // Header fields hold RVAs, offsets from the mapped base; adding one to base gives a pointer. For
  // example, RVA 0x2000 at base 0x10000000 gives 0x10002000.
  auto at = [base](uint32_t rva) { return base + rva; };
  // e_lfanew gives the offset of the NT headers. The 32-bit layout is assumed here and confirmed
  // by the Magic check below.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
      at(reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew));
  ASSERT_EQ(nt->Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
  EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
  EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  const IMAGE_DATA_DIRECTORY* directory = nt->OptionalHeader.DataDirectory;

  // ASSERT rather than EXPECT: with a zero RVA, the pointer below would land on the image base and
  // be misread as an export directory.
  ASSERT_NE(directory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress, 0u);
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      at(directory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress));
  EXPECT_STREQ(at(exports->Name), "zar_ovededa.dll");
  // NumberOfFunctions counts exported addresses and NumberOfNames the named ones, so one of each
  // means a single export that can be reached by name.
  EXPECT_EQ(exports->NumberOfFunctions, 1u);
  ASSERT_EQ(exports->NumberOfNames, 1u);
  // AddressOfNames is an RVA to an array of name RVAs. Its first entry is read and turned into a
  // pointer to the only name's text.
  EXPECT_STREQ(at(*reinterpret_cast<const uint32_t*>(at(exports->AddressOfNames))),
               "winampVisGetHeader");

  const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll",
                                         "glu32.dll",    "winmm.dll",  "msvcrt.dll"};
  ASSERT_NE(directory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, 0u);
  std::set<std::string> seen;
  // The descriptor array ends with an empty entry, and a zero Name is taken as that end.
  for (const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
           at(directory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress));
       d->Name != 0; ++d) {
    std::string name = at(d->Name);
    // Lowercased in place so a name stored as "KERNEL32.dll" still matches its entry in `allowed`.
    CharLowerA(&name[0]);
    EXPECT_TRUE(allowed.count(name)) << name;
    seen.insert(name);
  }
  // The parts it cannot work without.
  for (const char* needed : {"kernel32.dll", "user32.dll", "opengl32.dll", "glu32.dll"})
    EXPECT_TRUE(seen.count(needed)) << needed;
  // Delay-loaded DLLs are not listed in the import directory, so a non-empty delay table could
  // hide a dependency from the check above.
  EXPECT_EQ(directory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].Size, 0u);
  FreeLibrary(image);
}

TEST(PluginFile, CarriesItsVersion) {
  std::string path = BuiltPluginPath();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
  char* text = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904b0\\FileVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ(text, KELVARA_VERSION);
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  char numbers[32];
  // Only major.minor.build are printed. For example, dwFileVersionMS 0x00020003 and a high word of
  // 4 in dwFileVersionLS give "2.3.4"; the low word of LS is not compared.
  wsprintfA(numbers, "%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
            HIWORD(fixed->dwFileVersionLS));
  EXPECT_STREQ(numbers, KELVARA_VERSION);
}

// True when the address falls in [base, base + SizeOfImage) of the loaded module. This shows that
// records and entry points the DLL hands out are its own static data and code, not heap memory or
// another module's.
bool InsideImage(HMODULE library, const void* address) {
  auto* base = reinterpret_cast<const char*>(library);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  auto* at = static_cast<const char*>(address);
  return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

TEST(PluginRecords, HeaderOnlyModuleZeroAndTheSplashAreThere) {
  // Loaded by hand: LoadedPlugin fills in the host's fields at once.
  HMODULE library = LoadLibraryA(BuiltPluginPath().c_str());
  ASSERT_NE(library, nullptr);
  auto getHeader = reinterpret_cast<VisHeader*(__cdecl*)()>(
      reinterpret_cast<void*>(GetProcAddress(library, "winampVisGetHeader")));
  ASSERT_NE(getHeader, nullptr);
  VisHeader* header = getHeader();
  EXPECT_TRUE(InsideImage(library, header));
  EXPECT_EQ(header->version, 0x101);
  EXPECT_STREQ(header->description, "Kelvara!");
  EXPECT_TRUE(InsideImage(library, reinterpret_cast<const void*>(header->getModule)));

  VisModule* module = header->getModule(0);
  EXPECT_TRUE(InsideImage(library, module));
  // Asking twice must give the same pointer; a record built per call would fail here.
  EXPECT_EQ(module, header->getModule(0)) << "the record has one fixed address";
  // Every index but 0, including negative ones and INT32_MIN, must give null, so a host that
  // counts up from 0 finds exactly one module.
  for (int index : {1, -1, 2, INT32_MIN}) EXPECT_EQ(header->getModule(index), nullptr) << index;
  EXPECT_STREQ(module->description, "Kelvara");
  EXPECT_EQ(module->parentWindow, nullptr);
  EXPECT_EQ(module->instance, nullptr);
  EXPECT_EQ(module->sampleRate, 0);
  EXPECT_EQ(module->channelCount, 0);
  EXPECT_EQ(module->latencyMs, 2);
  EXPECT_EQ(module->delayMs, 25);
  EXPECT_EQ(module->spectrumChannels, 2);
  EXPECT_EQ(module->waveformChannels, 2);
  // Two channels of 576 bytes each, which is the span compared in both data arrays; the whole span
  // must start zeroed.
  const unsigned char zeros[2][576] = {};
  EXPECT_EQ(std::memcmp(module->spectrumData, zeros, sizeof(zeros)), 0);
  EXPECT_EQ(std::memcmp(module->waveformData, zeros, sizeof(zeros)), 0);
  for (const void* entry :
       {reinterpret_cast<const void*>(module->config), reinterpret_cast<const void*>(module->init),
        reinterpret_cast<const void*>(module->render),
        reinterpret_cast<const void*>(module->quit)}) {
    EXPECT_TRUE(InsideImage(library, entry));
  }
  EXPECT_EQ(module->userData, nullptr);

  HBITMAP splash = LoadBitmapA(library, MAKEINTRESOURCEA(102));
  ASSERT_NE(splash, nullptr);
  BITMAP bitmap = {};
  GetObjectA(splash, sizeof(bitmap), &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 290);
  EXPECT_EQ(bitmap.bmHeight, 98);
  DeleteObject(splash);
  FreeLibrary(library);
}

TEST(PluginConfig, ShowsItsMessageOverTheHostWindow) {
  // A popup STATIC window without WS_VISIBLE stays hidden and stands in for the host's main
  // window, so the box's owner can be compared with it.
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.Load(BuiltPluginPath(), host));
  // Made before Config so its hook is in place when the box activates. With nothing queued, an OK
  // box is answered OK.
  BoxAnswerer boxes;
  plugin.Config();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].owner, host);
  EXPECT_EQ(boxes.boxes()[0].caption, "Configuration");
  EXPECT_EQ(boxes.boxes()[0].text, kExpectedConfigText);
  EXPECT_EQ(boxes.boxes()[0].style, static_cast<unsigned>(MB_OK));
  // It starts nothing.
  EXPECT_TRUE(RenderWindows().empty());
  DestroyWindow(host);
}

}  // namespace
}  // namespace kelvara::testing
