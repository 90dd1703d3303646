# The sprite pack benchmark reads the generated art and composes with bare
# cairo beside the pack.
if(TARGET sprite_pack_bench AND TARGET velmora_art)
  pkg_check_modules(VL_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(sprite_pack_bench PRIVATE PkgConfig::VL_BENCH_CAIRO)
  target_compile_definitions(sprite_pack_bench PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(sprite_pack_bench vl_art)
endif()
