# The dump benchmark reads config/ and the generated art beside the program.
if(TARGET bench_qa_dump AND TARGET velmora_art)
  target_compile_definitions(bench_qa_dump PRIVATE VL_ASSET_HOME="${VL_ASSET_HOME}")
  add_dependencies(bench_qa_dump vl_art velmora)
endif()
