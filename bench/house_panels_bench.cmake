# The panels benchmark draws through the screens' test seam (the generated
# art), the dump's fixture, and replays recorded frames in raw cairo and pango.
if(TARGET house_panels_bench AND TARGET vl_screen_testsupport AND TARGET vl_qa_fixture)
  pkg_check_modules(VL_BENCH_PANELS REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(house_panels_bench PRIVATE vl_screen_testsupport vl_qa_fixture PkgConfig::VL_BENCH_PANELS)
elseif(TARGET house_panels_bench)
  set_target_properties(house_panels_bench PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
