# The world view benchmark reads the generated art and draws its reference
# frame in bare cairo and pango.
if(TARGET bench_world_view AND TARGET velmora_art)
  pkg_check_modules(VL_BENCH_WORLD REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(bench_world_view PRIVATE PkgConfig::VL_BENCH_WORLD)
  target_compile_definitions(bench_world_view PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(bench_world_view vl_art)
elseif(TARGET bench_world_view)
  set_target_properties(bench_world_view PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
