// The DLL as a file and as a loaded module: what a host finds in it before
// any run starts, and the configuration message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace kelvara::testing {
namespace {

const char kExpectedConfigText[] =
    "Kelvara " KELVARA_VERSION
    "\nFlip-book animations played in an OpenGL window.\n\n"
    "Sorry, no configuration options at this time.\n\n"
    "But feel free to play with the .INI files if you wish (see ReadMe.txt).";

// A PE32 image read from disk, with RVAs resolved through its sections.
class PeFile {
 public:
  explicit PeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Valid() const {
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return false;
    auto* dos = At<IMAGE_DOS_HEADER>(0);
    return dos->e_magic == IMAGE_DOS_SIGNATURE &&
           static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) <= bytes_.size() &&
           Nt()->Signature == IMAGE_NT_SIGNATURE;
  }
  const IMAGE_NT_HEADERS32* Nt() const {
    return At<IMAGE_NT_HEADERS32>(At<IMAGE_DOS_HEADER>(0)->e_lfanew);
  }
  const IMAGE_DATA_DIRECTORY& Directory(int index) const {
    return Nt()->OptionalHeader.DataDirectory[index];
  }
  // File offset of an RVA, or 0 when no section holds it.
  size_t Offset(uint32_t rva) const {
    auto* nt = Nt();
    auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
      uint32_t size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
      if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
        return rva - section->VirtualAddress + section->PointerToRawData;
    }
    return 0;
  }
  std::string StringAt(uint32_t rva) const {
    size_t at = Offset(rva);
    if (at == 0) return "";
    return std::string(&bytes_[at], strnlen(&bytes_[at], bytes_.size() - at));
  }
  template <typename T>
  const T* At(size_t offset) const {
    return offset + sizeof(T) <= bytes_.size() ? reinterpret_cast<const T*>(&bytes_[offset])
                                               : nullptr;
  }

 private:
  std::vector<char> bytes_;
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(PluginFile, IsA32BitDllExportingOnlyTheHeaderGetter) {
  PeFile pe(BuiltPluginPath());
  ASSERT_TRUE(pe.Valid()) << BuiltPluginPath();
  EXPECT_EQ(pe.Nt()->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(pe.Nt()->FileHeader.Characteristics & IMAGE_FILE_DLL);
  EXPECT_EQ(pe.Nt()->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);

  const IMAGE_DATA_DIRECTORY& exports = pe.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  ASSERT_NE(exports.VirtualAddress, 0u);
  auto* table = pe.At<IMAGE_EXPORT_DIRECTORY>(pe.Offset(exports.VirtualAddress));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(pe.StringAt(table->Name), "zar_ovededa.dll");
  EXPECT_EQ(table->NumberOfFunctions, 1u);
  ASSERT_EQ(table->NumberOfNames, 1u);
  auto* nameRva = pe.At<uint32_t>(pe.Offset(table->AddressOfNames));
  ASSERT_NE(nameRva, nullptr);
  EXPECT_EQ(pe.StringAt(*nameRva), "winampVisGetHeader");
}

TEST(PluginFile, ImportsSystemLibrariesOnly) {
  PeFile pe(BuiltPluginPath());
  ASSERT_TRUE(pe.Valid());
  const std::vector<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                            "opengl32.dll", "glu32.dll",  "winmm.dll",
                                            "msvcrt.dll"};
  const IMAGE_DATA_DIRECTORY& imports = pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(imports.VirtualAddress, 0u);
  std::vector<std::string> seen;
  for (size_t at = pe.Offset(imports.VirtualAddress);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    auto* descriptor = pe.At<IMAGE_IMPORT_DESCRIPTOR>(at);
    ASSERT_NE(descriptor, nullptr);
    if (descriptor->Name == 0) break;
    seen.push_back(Lower(pe.StringAt(descriptor->Name)));
  }
  for (const std::string& name : seen)
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name;
  // The parts it cannot work without.
  for (const char* needed : {"kernel32.dll", "user32.dll", "opengl32.dll", "glu32.dll"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), needed), seen.end()) << needed;
  EXPECT_EQ(pe.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).Size, 0u);
}

TEST(PluginFile, CarriesTheSplashAndItsVersion) {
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
  wsprintfA(numbers, "%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
            HIWORD(fixed->dwFileVersionLS));
  EXPECT_STREQ(numbers, KELVARA_VERSION);

  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.Load(path));
  HBITMAP splash = LoadBitmapA(plugin.library(), MAKEINTRESOURCEA(102));
  ASSERT_NE(splash, nullptr);
  BITMAP bitmap = {};
  GetObjectA(splash, sizeof(bitmap), &bitmap);
  EXPECT_GT(bitmap.bmWidth, 0);
  EXPECT_GT(bitmap.bmHeight, 0);
  DeleteObject(splash);
}

bool InsideImage(HMODULE library, const void* address) {
  auto* base = reinterpret_cast<const char*>(library);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  auto* at = static_cast<const char*>(address);
  return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

TEST(PluginRecords, HeaderAndModuleHoldTheirValues) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.Load(BuiltPluginPath()));
  VisHeader* header = plugin.header();
  EXPECT_TRUE(InsideImage(plugin.library(), header));
  EXPECT_EQ(header->version, 0x101);
  EXPECT_STREQ(header->description, "Kelvara!");
  EXPECT_TRUE(InsideImage(plugin.library(), reinterpret_cast<const void*>(header->getModule)));

  VisModule* module = header->getModule(0);
  EXPECT_TRUE(InsideImage(plugin.library(), module));
  EXPECT_EQ(module, header->getModule(0)) << "the record has one fixed address";
  EXPECT_STREQ(module->description, "Kelvara");
  EXPECT_EQ(module->sampleRate, 0);
  EXPECT_EQ(module->channelCount, 0);
  EXPECT_EQ(module->latencyMs, 2);
  EXPECT_EQ(module->delayMs, 25);
  EXPECT_EQ(module->spectrumChannels, 2);
  EXPECT_EQ(module->waveformChannels, 2);
  unsigned char zeros[2][576] = {};
  EXPECT_EQ(std::memcmp(module->spectrumData, zeros, sizeof(zeros)), 0);
  EXPECT_EQ(std::memcmp(module->waveformData, zeros, sizeof(zeros)), 0);
  for (const void* entry :
       {reinterpret_cast<const void*>(module->config), reinterpret_cast<const void*>(module->init),
        reinterpret_cast<const void*>(module->render),
        reinterpret_cast<const void*>(module->quit)}) {
    EXPECT_TRUE(InsideImage(plugin.library(), entry));
  }
  EXPECT_EQ(module->userData, nullptr);
}

TEST(PluginRecords, FieldsTheHostFillsInStartEmpty) {
  // Checked on a fresh load: LoadedPlugin fills them in at once.
  HMODULE library = LoadLibraryA(BuiltPluginPath().c_str());
  ASSERT_NE(library, nullptr);
  auto getHeader = reinterpret_cast<VisHeader*(__cdecl*)()>(
      reinterpret_cast<void*>(GetProcAddress(library, "winampVisGetHeader")));
  ASSERT_NE(getHeader, nullptr);
  VisModule* module = getHeader()->getModule(0);
  EXPECT_EQ(module->parentWindow, nullptr);
  EXPECT_EQ(module->instance, nullptr);
  FreeLibrary(library);
}

TEST(PluginRecords, OnlyModuleZeroExists) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.Load(BuiltPluginPath()));
  VisModuleGetter getModule = plugin.header()->getModule;
  EXPECT_EQ(getModule(1), nullptr);
  EXPECT_EQ(getModule(-1), nullptr);
  EXPECT_EQ(getModule(2), nullptr);
  EXPECT_EQ(getModule(INT32_MIN), nullptr);
  EXPECT_EQ(getModule(0), plugin.module());
}

TEST(PluginConfig, ShowsItsMessageOverTheHostWindow) {
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.Load(BuiltPluginPath(), host));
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
