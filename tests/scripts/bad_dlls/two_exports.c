/* A plug-in that exports a second function beside its header. */
__declspec(dllexport) void* winampVisGetHeader(void) {
  return 0;
}
__declspec(dllexport) int secondEntry(void) {
  return 1;
}
