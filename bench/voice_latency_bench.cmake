# The latency benchmark drives its own PulseAudio streams beside the engines'.
if(TARGET voice_latency_bench)
  pkg_check_modules(VL_BENCH_PULSE REQUIRED IMPORTED_TARGET libpulse)
  target_link_libraries(voice_latency_bench PRIVATE PkgConfig::VL_BENCH_PULSE)
endif()
