# The chat and arena frames draw the screenshot dump's fixture through the
# screens' test seam (the generated art) and replay a recorded frame in raw
# cairo and pango.
if(TARGET chat_games_bench AND TARGET vl_screen_testsupport)
  pkg_check_modules(VL_BENCH_CHAT_GAMES REQUIRED IMPORTED_TARGET cairo pangocairo)
  target_link_libraries(chat_games_bench PRIVATE vl_screen_testsupport vl_qa_fixture PkgConfig::VL_BENCH_CHAT_GAMES)
endif()
