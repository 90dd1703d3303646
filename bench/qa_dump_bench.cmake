# The dump benchmark reads config/ and the generated art beside the program.
if(TARGET qa_dump_bench AND TARGET velmora_art)
  target_compile_definitions(qa_dump_bench PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(qa_dump_bench vl_art velmora)
endif()
