// Resampling and reading audio files: WAV files written by the tests, the
// committed tone files in four compressed formats, and files the importer
// must refuse.

#include "media/sounds.h"
#include "tests/media/media_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vl {
namespace {

using Samples = std::vector<int16_t>;

int peakOf(const Samples& s) {
  int p = 0;
  for (int16_t v : s) p = std::max(p, std::abs(int(v)));
  return p;
}

TEST(SoundsResample, RefusesWhatCannotBeResampled) {
  EXPECT_TRUE(sounds::resample(Samples(1000, 5), 3999, 1).empty());
  EXPECT_TRUE(sounds::resample(Samples(1000, 5), 16000, 0).empty());
  EXPECT_TRUE(sounds::resample({}, 16000, 1).empty());
  EXPECT_TRUE(sounds::resample(Samples(2, 5), 48000, 1).empty()); // less than one output sample
  EXPECT_EQ(sounds::resample(Samples(3, 5), 48000, 1).size(), 1u);
}

TEST(SoundsResample, NormalizesToAPeakOf15000AtMostFourTimes) {
  struct Case {
    int16_t peak;
    float gain;
  };
  const Case cases[] = {{1000, 4.0f}, {3750, 4.0f}, {5000, 3.0f}, {15000, 1.0f}, {30000, 0.5f}, {-20000, 0.75f}};
  for (const Case& c : cases) {
    Samples in = test::tone(300, 16000, 1600, std::abs(c.peak) * 0.9);
    in[77] = c.peak;
    const Samples out = sounds::resample(in, 16000, 1);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
      ASSERT_EQ(out[i], static_cast<int16_t>(static_cast<float>(in[i]) * c.gain)) << c.peak << " " << i;
    EXPECT_NEAR(std::abs(out[77]), std::min(15000, 4 * std::abs(int(c.peak))), 1);
  }
  EXPECT_EQ(sounds::resample(Samples(100, 0), 16000, 1), Samples(100, 0));
}

TEST(SoundsResample, BoxesAndRepeatsFrames) {
  // 48 kHz stereo: each output is the mean of three frames of both channels.
  Samples in;
  for (int i = 0; i < 300; ++i) {
    in.push_back(static_cast<int16_t>(i * 10));
    in.push_back(static_cast<int16_t>(-i * 4));
  }
  in[0] = in[1] = in[2] = in[3] = in[4] = in[5] = 15000; // the peak: gain 1
  const Samples out = sounds::resample(in, 48000, 2);
  ASSERT_EQ(out.size(), 100u);
  EXPECT_EQ(out[0], 15000);
  for (size_t k = 1; k < out.size(); ++k) {
    int sum = 0;
    for (size_t f = 3 * k; f < 3 * k + 3; ++f) sum += in[2 * f] + in[2 * f + 1];
    ASSERT_EQ(out[k], sum / 6) << k;
  }
  // 8 kHz: every sample twice. An odd sample left over in stereo is dropped.
  const Samples low{15000, 100, -200, 300};
  EXPECT_EQ(sounds::resample(low, 8000, 1), (Samples{15000, 15000, 100, 100, -200, -200, 300, 300}));
  EXPECT_EQ(sounds::resample({15000, 15000, 7}, 16000, 2), (Samples{15000}));
  // 44.1 kHz: boxes of two or three frames, 160 outputs per 441 frames.
  EXPECT_EQ(sounds::resample(Samples(441, 1), 44100, 1).size(), 160u);
  // Never more than 12 s.
  EXPECT_EQ(sounds::resample(Samples(16000 * 13, 1), 16000, 1).size(), 192000u);
}

class SoundsRead : public ::testing::Test {
protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto p = dir / name;
    test::writeFile(p, bytes);
    return p;
  }
  test::TempDir dir;
};

TEST_F(SoundsRead, PlainWavIsReadSampleForSample) {
  const Samples in = test::tone(440, 16000, 8000, 1000);
  const Samples out = sounds::readAudioFile(write("a.wav", test::wavBytes(in, 16000, 1)));
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] * 4) << i;
}

TEST_F(SoundsRead, LongStereoWavGivesItsFirst12Seconds) {
  const Samples in = test::tone(700, 48000, 48000 * 20, 9000, 2);
  const auto path = write("long.wav", test::wavBytes(in, 48000, 2));
  const Samples out = sounds::readAudioFile(path);
  ASSERT_EQ(out.size(), 192000u);
  // The same samples as resampling the whole file, though less was read.
  EXPECT_EQ(out, sounds::resample(in, 48000, 2));
  EXPECT_GT(test::toneShare(out, 700, 16000), 0.95);
}

TEST_F(SoundsRead, WavChunkWalk) {
  const Samples in = test::tone(440, 8000, 4000, 15000);
  Samples doubled;
  for (int16_t v : in) doubled.insert(doubled.end(), {v, v});
  // An odd-length chunk before the data: its pad byte is skipped.
  EXPECT_EQ(sounds::readAudioFile(write("odd.wav", test::wavBytes(in, 8000, 1, {{"LIST", "abc"}}))), doubled);
  // A data chunk that claims more than the file holds uses what is there.
  std::string cut = test::wavBytes(in, 8000, 1);
  const size_t dataLen = cut.find("data") + 4;
  cut[dataLen] = cut[dataLen + 1] = cut[dataLen + 2] = cut[dataLen + 3] = '\xFF';
  cut.resize(cut.size() - 1000); // 500 samples short, the last one split
  const Samples shortOut = sounds::readAudioFile(write("cut.wav", cut));
  ASSERT_EQ(shortOut.size(), 2 * (in.size() - 500));
  EXPECT_TRUE(std::equal(shortOut.begin(), shortOut.end(), doubled.begin()));
  // 8-bit samples are not this reader's: the importer decodes them.
  const Samples eight = sounds::readAudioFile(write("u8.wav", test::wavBytes(in, 8000, 1, {}, 1, 8)));
  ASSERT_EQ(eight.size(), doubled.size());
  EXPECT_NEAR(peakOf(eight), 15000, 200);
  EXPECT_GT(test::toneShare(eight, 440, 16000), 0.95);
}

// The walk reads chunk headers by position with 64-bit offsets: a chunk of
// nearly 4 GiB (a hole in the file) is stepped over, and of the data after
// it only the 12 s the clip uses are read.
TEST_F(SoundsRead, WalkStepsOverAHugeChunk) {
  const Samples tone = test::tone(500, 16000, 16000, 15000);
  std::string head = test::wavBytes({}, 16000, 1);
  head.resize(head.size() - 8); // drop the empty data chunk
  head += "junk";
  test::putLe(head, 0xFFFFFFF0u, 4);
  const uint64_t dataAt = head.size() + 0xFFFFFFF0ull;
  std::string data = "data";
  test::putLe(data, 0xFFFFFFFEu, 4); // far more than 12 s
  for (int16_t v : tone) test::putLe(data, static_cast<uint16_t>(v), 2);
  const auto path = dir / "huge.wav";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::pwrite(fd, data.data(), data.size(), static_cast<off_t>(dataAt)), static_cast<ssize_t>(data.size()));
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(dataAt + 8 + 40ull * 16000 * 2)), 0); // 40 s present
  ::close(fd);
  const Samples out = sounds::readAudioFile(path);
  ASSERT_EQ(out.size(), 192000u);
  EXPECT_TRUE(std::equal(tone.begin(), tone.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 16000, out.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(SoundsRead, CompressedTonesDecode) {
  struct Case {
    const char* file;
    double seconds;
  };
  const Case cases[] = {{"tone440.mp3", 1.0}, {"tone440.ogg", 1.0}, {"tone440.flac", 0.5}, {"tone440.m4a", 1.0}};
  for (const Case& c : cases) {
    // The decoder library's own notes never reach stderr.
    testing::internal::CaptureStderr();
    const Samples s = sounds::readAudioFile(std::filesystem::path(VL_TEST_DATA_DIR) / "tones" / c.file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.file;
    ASSERT_FALSE(s.empty()) << c.file;
    EXPECT_NEAR(static_cast<double>(s.size()), c.seconds * 16000, 0.1 * 16000) << c.file;
    EXPECT_NEAR(peakOf(s), 15000, 1) << c.file;
    const size_t skip = 800; // past any encoder start-up
    EXPECT_GT(test::toneShare(s.data() + skip, s.size() - 2 * skip, 440, 16000), 0.9) << c.file;
  }
}

// What stands in place of a sound never holds the import up.
TEST_F(SoundsRead, WhatStandsInPlaceOfASoundGivesNothing) {
  for (const test::InTheWay kind : test::kEveryInTheWay) {
    for (const char* name : {"x.wav", "x.mp3"}) {
      SCOPED_TRACE(std::string(test::nameOf(kind)) + " as " + name);
      const auto p = dir / name;
      test::putInTheWay(p, kind);
      EXPECT_TRUE(sounds::readAudioFile(p).empty());
      EXPECT_TRUE(test::stillInTheWay(p, kind));
    }
  }
}

TEST_F(SoundsRead, RefusesPlaylistsOtherFormatsAndUnreadableFiles) {
  const auto tones = std::filesystem::path(VL_TEST_DATA_DIR) / "tones";
  std::filesystem::copy_file(tones / "tone440.flac", dir / "inner.flac");
  ASSERT_FALSE(sounds::readAudioFile(dir / "inner.flac").empty());
  // Lists that name another file.
  EXPECT_TRUE(sounds::readAudioFile(write("list.ffconcat", "ffconcat version 1.0\nfile inner.flac\n")).empty());
  EXPECT_TRUE(sounds::readAudioFile(write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ninner.flac\n#EXT-X-ENDLIST\n")).empty());
  EXPECT_TRUE(sounds::readAudioFile(write("list.m3u", "#EXTM3U\ninner.flac\n")).empty());
  // A format off the list: Sun audio, 16-bit big-endian PCM at 16 kHz.
  std::string au = ".snd";
  auto be32 = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) au += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  be32(24);
  be32(32000);
  be32(3);
  be32(16000);
  be32(1);
  for (int16_t v : test::tone(440, 16000, 16000, 8000)) {
    au += static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    au += static_cast<char>(static_cast<uint16_t>(v) & 0xFF);
  }
  EXPECT_TRUE(sounds::readAudioFile(write("tone.au", au)).empty());
  // Nothing there, a folder, text, a truncated header, a network address.
  EXPECT_TRUE(sounds::readAudioFile(dir / "missing.wav").empty());
  EXPECT_TRUE(sounds::readAudioFile(dir.path()).empty());
  EXPECT_TRUE(sounds::readAudioFile(write("notes.txt", "no es sonido\n")).empty());
  EXPECT_TRUE(sounds::readAudioFile(write("short.wav", test::wavBytes({}, 16000, 1).substr(0, 40))).empty());
  EXPECT_TRUE(sounds::readAudioFile("http://127.0.0.1:9/tone.mp3").empty());
}

} // namespace
} // namespace vl
