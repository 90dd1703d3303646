# The world view benchmark reads the generated art and draws its reference
# frame in bare cairo and pango.
if(TARGET world_view_bench AND TARGET velmora_art)
  pkg_check_modules(VL_BENCH_WORLD REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(world_view_bench PRIVATE PkgConfig::VL_BENCH_WORLD)
  target_compile_definitions(world_view_bench PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(world_view_bench vl_art)
elseif(TARGET world_view_bench)
  set_target_properties(world_view_bench PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
