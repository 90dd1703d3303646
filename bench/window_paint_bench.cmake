# The window paint benchmark opens the real window on its own Xvfb and
# draws with the generated art.
if(TARGET window_paint_bench AND TARGET velmora_art)
  pkg_check_modules(VL_BENCH_WINDOW REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(window_paint_bench PRIVATE PkgConfig::VL_BENCH_WINDOW)
  target_compile_definitions(window_paint_bench PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(window_paint_bench vl_art)
elseif(TARGET window_paint_bench)
  set_target_properties(window_paint_bench PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
