# The clip import benchmark decodes and resamples with bare FFmpeg beside it.
if(TARGET clip_import_bench)
  pkg_check_modules(VL_BENCH_AUDIO REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
  target_link_libraries(clip_import_bench PRIVATE PkgConfig::VL_BENCH_AUDIO)
endif()
