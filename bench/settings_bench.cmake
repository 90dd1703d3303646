# The settings benchmark draws the dump's fixture through the screens' test
# seam (the generated art) and replays each recorded frame in raw cairo and
# pango.
if(TARGET settings_bench AND TARGET vl_screen_testsupport AND TARGET vl_qa_fixture)
  pkg_check_modules(VL_BENCH_SETTINGS REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(settings_bench PRIVATE vl_screen_testsupport vl_qa_fixture PkgConfig::VL_BENCH_SETTINGS)
endif()
