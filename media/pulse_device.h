#pragma once
// Voice and stream sound through the PulseAudio server that PULSE_SERVER
// names, or the user's own (PipeWire's PulseAudio server works the same).
// Inputs are the sources that are no sink's monitor and outputs the sinks,
// both named by description in index order. Without a server the lists are
// empty and nothing opens; no call waits longer than a short time-out.

#include "media/audio_device.h"

namespace vl {

AudioSystem pulseAudioSystem();

} // namespace vl
