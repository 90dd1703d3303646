# The canvas benchmark draws the same frame directly in cairo and pango too.
if(TARGET canvas_bench)
  pkg_check_modules(VL_BENCH_CANVAS REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(canvas_bench PRIVATE PkgConfig::VL_BENCH_CANVAS)
endif()
