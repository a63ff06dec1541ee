// A DLL that loads but is not a visualisation plug-in: its one export has
// another name.
extern "C" __declspec(dllexport) int __cdecl someOtherEntry() {
  return 42;
}
