#pragma once
// The audio import layer over FFmpeg, for the files the WAV reader does not
// take. Local files only, of the formats on a fixed list.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vl::sounds {

struct DecodedAudio {
  std::vector<int16_t> samples; // interleaved
  int64_t rate = 0;
  int32_t channels = 0;
};

// Decodes the file's first audio stream to interleaved 16-bit samples at its
// own rate and channel count, stopping once 12 s are held (never more than
// 64 MiB of samples, whatever the file claims). False when the file cannot be
// opened, is not on the format list or has no audio stream that decodes.
bool decodeAudioFile(const std::filesystem::path& path, DecodedAudio& out);

} // namespace vl::sounds
