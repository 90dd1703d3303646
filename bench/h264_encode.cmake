# The encoder bench drives libx264 directly too, next to the wrapper.
if(TARGET bench_h264_encode)
  pkg_check_modules(VL_X264 REQUIRED IMPORTED_TARGET x264)
  target_link_libraries(bench_h264_encode PRIVATE PkgConfig::VL_X264)
endif()
