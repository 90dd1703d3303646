# The sprite pack benchmark reads the generated art and composes with bare
# cairo beside the pack.
if(TARGET bench_sprite_pack AND TARGET velmora_art)
  pkg_check_modules(VL_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(bench_sprite_pack PRIVATE PkgConfig::VL_BENCH_CAIRO)
  target_compile_definitions(bench_sprite_pack PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(bench_sprite_pack vl_art)
endif()
