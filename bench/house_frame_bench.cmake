# The frame benchmark draws through the screens' test seam (the generated
# art) and replays a recorded frame in raw cairo and pango.
if(TARGET house_frame_bench AND TARGET vl_screen_testsupport)
  pkg_check_modules(VL_BENCH_FRAME REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(house_frame_bench PRIVATE vl_screen_testsupport PkgConfig::VL_BENCH_FRAME)
endif()
