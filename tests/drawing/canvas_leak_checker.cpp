// pango's fontconfig font map matches fonts on worker threads and keeps
// some of fontconfig's results where the leak checker cannot find them;
// those are the libraries', not the canvas's. fontconfig is built without
// frame pointers, so the quick unwinder often sees only its own frames.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpangoft2-1.0.so\n"
         "leak:libfontconfig.so\n";
}
