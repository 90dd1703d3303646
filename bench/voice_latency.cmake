# The latency benchmark drives its own PulseAudio streams beside the engines'.
if(TARGET bench_voice_latency)
  pkg_check_modules(VL_BENCH_PULSE REQUIRED IMPORTED_TARGET libpulse)
  target_link_libraries(bench_voice_latency PRIVATE PkgConfig::VL_BENCH_PULSE)
endif()
