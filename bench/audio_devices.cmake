# The device benchmark opens its own PulseAudio streams beside the engine's.
if(TARGET bench_audio_devices)
  pkg_check_modules(VL_BENCH_DEVICES_PULSE REQUIRED IMPORTED_TARGET libpulse)
  target_link_libraries(bench_audio_devices PRIVATE PkgConfig::VL_BENCH_DEVICES_PULSE)
endif()
