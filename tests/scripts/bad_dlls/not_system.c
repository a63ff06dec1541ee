/* A DLL of our own, standing for any library that is not part of Windows. */
__declspec(dllexport) int helperValue(void) {
  return 7;
}
