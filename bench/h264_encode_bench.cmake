# The encoder bench drives libx264 directly too, next to the wrapper.
if(TARGET h264_encode_bench)
  pkg_check_modules(VL_X264 REQUIRED IMPORTED_TARGET x264)
  target_link_libraries(h264_encode_bench PRIVATE PkgConfig::VL_X264)
endif()
