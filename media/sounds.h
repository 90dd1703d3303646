#pragma once
// Sample buffers for the voice engine's clips, all 16 kHz mono: the twelve
// built-in effects and the sound of audio files.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vl::sounds {

constexpr int32_t kRate = 16000;
constexpr size_t kMaxSamples = 192000; // 12 s

// The built-in effect with that id ("bocina", "redoble", ...), or nothing
// for any other text.
std::vector<int16_t> synth(std::string_view id);

// Interleaved samples at `rate` with `channels` channels, averaged down to
// one channel at 16 kHz, normalized to a peak of 15000 (amplified at most 4
// times) and cut to 12 s. Nothing for a rate below 4000 or no channel.
std::vector<int16_t> resample(const std::vector<int16_t>& samples, int64_t rate, int32_t channels);

// The first 12 s of an audio file: 16-bit PCM WAV read directly, anything
// else (mp3, ogg, flac, m4a, aac, wma and other WAV files) decoded by the
// import layer. Nothing when the file cannot be read.
std::vector<int16_t> readAudioFile(const std::filesystem::path& path);

} // namespace vl::sounds
