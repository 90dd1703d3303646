# The world view benchmark draws through the screens' test seam (the
# generated art) and replays a recorded drawing in raw cairo and pango.
if(TARGET world_view_bench AND TARGET vl_screen_testsupport)
  pkg_check_modules(VL_BENCH_WORLD REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(world_view_bench PRIVATE vl_screen_testsupport PkgConfig::VL_BENCH_WORLD)
endif()
