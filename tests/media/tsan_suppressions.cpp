// libpulse hands its packets and memory blocks from one thread to another
// (its loop threads and ours) through process-wide lock-free free lists, in
// code that ThreadSanitizer does not instrument, so it reads the reuse of
// such a block as a race. Only libpulse's own internals are named here: a
// race in our code, callbacks included, still shows.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
  return "race:pa_iochannel_read_with_ancil_data\n"
         "race:pa_iochannel_write_with_fds\n"
         "race:pa_iochannel_write\n"
         "race:pa_iochannel_read\n"
         "race:pa_packet_new_data\n"
         "race:pa_packet_new\n"
         "race:pa_srbchannel_read\n"
         "race:pa_srbchannel_write\n"
         "race:pa_mutex_lock\n"
         "race:pa_xmalloc\n"
         "race:pa_xmalloc0\n"
         "race:pa_xfree\n";
}
