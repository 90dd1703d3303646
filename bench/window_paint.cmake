# The window paint benchmark opens the real window on its own Xvfb and
# draws with the generated art.
if(TARGET bench_window_paint AND TARGET velmora_art)
  pkg_check_modules(VL_BENCH_WINDOW REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(bench_window_paint PRIVATE PkgConfig::VL_BENCH_WINDOW)
  target_compile_definitions(bench_window_paint PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(bench_window_paint vl_art)
elseif(TARGET bench_window_paint)
  set_target_properties(bench_window_paint PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
