# The pixel and JPEG benchmarks time libswscale and bare TurboJPEG beside ours.
pkg_check_modules(VL_BENCH_MEDIA REQUIRED IMPORTED_TARGET libswscale libavutil libturbojpeg)
foreach(b pixels_bench jpeg_bench)
  if(TARGET ${b})
    target_link_libraries(${b} PRIVATE PkgConfig::VL_BENCH_MEDIA)
  endif()
endforeach()
