# The device benchmark opens its own PulseAudio streams beside the engine's.
if(TARGET audio_devices_bench)
  pkg_check_modules(VL_BENCH_DEVICES_PULSE REQUIRED IMPORTED_TARGET libpulse)
  target_link_libraries(audio_devices_bench PRIVATE PkgConfig::VL_BENCH_DEVICES_PULSE)
endif()
