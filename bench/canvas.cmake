# The canvas benchmark draws the same frame directly in cairo and pango too.
if(TARGET bench_canvas)
  pkg_check_modules(VL_BENCH_CANVAS REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(bench_canvas PRIVATE PkgConfig::VL_BENCH_CANVAS)
endif()
