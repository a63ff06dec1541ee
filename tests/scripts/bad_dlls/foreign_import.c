/* A plug-in that needs a DLL of its own beside it: hosts cannot load it. */
__declspec(dllimport) int helperValue(void);
__declspec(dllexport) void* winampVisGetHeader(void) {
  return (void*)(long)helperValue();
}
