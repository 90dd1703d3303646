# The clip import benchmark decodes and resamples with bare FFmpeg beside it.
if(TARGET bench_clip_import)
  pkg_check_modules(VL_BENCH_AUDIO REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
  target_link_libraries(bench_clip_import PRIVATE PkgConfig::VL_BENCH_AUDIO)
endif()
