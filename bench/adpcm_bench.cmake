# The codec benchmark measures FFmpeg's own IMA ADPCM beside ours.
if(TARGET adpcm_bench)
  pkg_check_modules(VL_BENCH_AV REQUIRED IMPORTED_TARGET libavcodec libavutil)
  target_link_libraries(adpcm_bench PRIVATE PkgConfig::VL_BENCH_AV)
endif()
