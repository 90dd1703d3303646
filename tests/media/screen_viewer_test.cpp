/*
 * Feeds encoded packets to a ScreenViewer and checks what comes back through its two callbacks,
 * its status and its picture. The test thread queues packets while the viewer works through them
 * on another thread, so Recorder gathers the callbacks under a mutex and the tests wait for a
 * number of handled packets before they read a result. Recorder can also hold that thread inside a
 * callback, which lets a test build a backlog or begin a stop at a known point instead of by
 * timing. A held thread has to be released before a stop can finish.
 */
#include "media/screen_viewer.h"

#include "media/jpeg.h"
#include "media/stream_packet.h"
#include "tests/media/video_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace vl {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

Bytes packet(StreamKind kind, int width, int height, const Bytes& payload) {
  Bytes p = makeStreamPacket(kind, static_cast<uint16_t>(width), static_cast<uint16_t>(height), payload.data(),
                             payload.size());
  // The same 7 is the first argument of every viewer.start() below.
  p[1] = 7; // as relayed by the host
  return p;
}

// Two small streams of a key frame and deltas, encoded once.
struct Streams {
  // Frame 0 is the key frame, so the deltas are 1 to 13, and each builds on the frames before it.
  std::vector<EncodedFrame> small = test::encodedStream(160, 96, 14);
  std::vector<EncodedFrame> large = test::encodedStream(320, 180, 2);

  Bytes key() const { return packet(StreamKind::KeyFrame, 160, 96, small[0].bytes); }
  Bytes delta(size_t i) const { return packet(StreamKind::DeltaFrame, 160, 96, small[i].bytes); }
  Bytes damagedKey() const { return packet(StreamKind::KeyFrame, 160, 96, test::damageIdr(small[0].bytes)); }
};

// Encoded on the first call and kept until the program ends. The reference is const, so no test
// can change the frames for the next one.
const Streams& streams() {
  static const Streams s;
  return s;
}

// What the viewer reported, and a gate that can hold the decode thread in
// onHandled of a chosen packet.
class Recorder {
public:
  // The callback keeps a pointer to this Recorder, which therefore has to outlive the viewer's use
  // of it.
  ScreenViewer::PictureCallback onPicture() {
    return [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++pictures_;
    };
  }
  ScreenViewer::HandledCallback onHandled() {
    return [this](bool keyNeeded) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Recorded before the hold below, so a held packet already counts: with holdAt(1), handled()
      // has one entry while the thread waits.
      handled_.push_back(keyNeeded);
      changed_.notify_all();
      if (static_cast<int>(handled_.size()) == holdAt_) {
        held_ = true;
        changed_.notify_all();
        // Waiting gives up mutex_, so the test can still read the results and call release() while
        // the decode thread stands here.
        changed_.wait(lock, [&] { return !held_; });
      }
    };
  }

  // The decode thread waits inside onHandled of the n-th packet (1-based)
  // until release().
  void holdAt(int n) { holdAt_ = n; }
  bool waitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return held_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    // No later packet may hold the thread again. With nothing held this changes nothing else, so
    // TearDown can call it after any test.
    holdAt_ = -1;
    changed_.notify_all();
  }
  // Counts from the start of this Recorder, not from the last wait, and gives false after five
  // seconds. Tests read pictures() right after it, so they rely on a packet's picture callback
  // coming before its handled callback.
  bool waitHandled(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return handled_.size() >= n; });
  }
  std::vector<bool> handled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handled_;
  }
  int pictures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pictures_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> handled_;
  int pictures_ = 0;
  // Compared with the number of packets handled so far; -1 matches no count and so means no hold.
  // It is set without the mutex, hence before the viewer starts.
  int holdAt_ = -1;
  bool held_ = false;
};

class ScreenViewerTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(streams().small.size(), 14u); }
  void TearDown() override {
    // A test that ended early may have left the decode thread held, and stop() would then wait for
    // it without end.
    rec.release();
    viewer.stop();
  }
  void start() { viewer.start(7, u"", rec.onPicture(), rec.onHandled()); }
  void queue(const std::vector<Bytes>& list) {
    for (const Bytes& p : list) viewer.queuePacket(p);
  }
  PictureSize pictureSize() {
    std::lock_guard<std::mutex> lock(viewer.mutex);
    return {viewer.picture.width, viewer.picture.height};
  }

  // Declared before the viewer and so destroyed after it, because the viewer's callbacks point
  // into it.
  Recorder rec;
  ScreenViewer viewer;
};

TEST_F(ScreenViewerTest, DeltasBeforeTheFirstKeyFrameAreDroppedAndAcknowledged) {
  const Streams& s = streams();
  start();
  EXPECT_EQ(viewer.status, 0);
  // Even if all five are waiting at once, the key frame is the third taken and leaves only two
  // behind it, too few to count as late. So the key and both its deltas are shown, three pictures
  // in all.
  queue({s.delta(1), s.delta(2), s.key(), s.delta(1), s.delta(2)});
  ASSERT_TRUE(rec.waitHandled(5));
  EXPECT_EQ(rec.handled(), std::vector<bool>(5, false));
  EXPECT_EQ(rec.pictures(), 3);
  EXPECT_EQ(viewer.status, 1);
  EXPECT_EQ(pictureSize(), (PictureSize{160, 96}));
}

TEST_F(ScreenViewerTest, DecodeFailuresAskForAKeyFrameAndTheThirdShowsCannotDecode) {
  const Streams& s = streams();
  start();
  // A damaged key frame fails; the deltas after it wait for the next key.
  queue({s.damagedKey(), s.delta(1), s.damagedKey()});
  ASSERT_TRUE(rec.waitHandled(3));
  // The delta in the middle is acknowledged without a new request. It neither counts as a failure,
  // or the status would already be 2, nor resets the count, or the next damaged key would not be
  // the third.
  EXPECT_EQ(rec.handled(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(viewer.status, 0) << "two failures are not yet 'cannot decode'";
  queue({s.damagedKey()});
  ASSERT_TRUE(rec.waitHandled(4));
  EXPECT_EQ(rec.handled().back(), true);
  EXPECT_EQ(viewer.status, 2);
  EXPECT_EQ(rec.pictures(), 0);
  // The decoder opens again with the next key frame.
  queue({s.key(), s.delta(1)});
  ASSERT_TRUE(rec.waitHandled(6));
  EXPECT_EQ(rec.handled(), (std::vector<bool>{true, false, true, true, false, false}));
  // Status 2 is not final: one key frame that decodes brings it back to 1.
  EXPECT_EQ(viewer.status, 1);
  EXPECT_EQ(rec.pictures(), 2);
}

TEST_F(ScreenViewerTest, AStreamOfAnotherSizeReopensTheDecoder) {
  const Streams& s = streams();
  start();
  queue({s.key(), s.delta(1)});
  ASSERT_TRUE(rec.waitHandled(2));
  EXPECT_EQ(pictureSize(), (PictureSize{160, 96}));
  // The new size arrives with a key frame, so no delta of the new stream has to wait and all four
  // packets give a picture.
  queue({packet(StreamKind::KeyFrame, 320, 180, s.large[0].bytes),
         packet(StreamKind::DeltaFrame, 320, 180, s.large[1].bytes)});
  ASSERT_TRUE(rec.waitHandled(4));
  EXPECT_EQ(rec.handled(), std::vector<bool>(4, false));
  EXPECT_EQ(rec.pictures(), 4);
  EXPECT_EQ(pictureSize(), (PictureSize{320, 180}));
}

TEST_F(ScreenViewerTest, JpegPicturesAreShownAndNeverAskForAKeyFrame) {
  const Picture p = test::smoothPicture(96, 64, 0);
  const Bytes file = jpeg::encode(p, 0.6f);
  ASSERT_FALSE(file.empty());
  start();
  // The second packet is the same file without its last 200 bytes, so the file has to be longer
  // than that.
  queue({packet(StreamKind::Jpeg, 96, 64, file), packet(StreamKind::Jpeg, 96, 64, Bytes(file.begin(), file.end() - 200))});
  ASSERT_TRUE(rec.waitHandled(2));
  EXPECT_EQ(rec.handled(), (std::vector<bool>{false, false}));
  EXPECT_EQ(rec.pictures(), 1) << "a truncated JPEG shows nothing";
  EXPECT_EQ(pictureSize(), (PictureSize{96, 64}));
  EXPECT_EQ(viewer.status, 1);
}

TEST_F(ScreenViewerTest, ABacklogConvertsOnlyEveryFourthLatePicture) {
  const Picture jp = test::smoothPicture(96, 64, 0);
  const Bytes file = jpeg::encode(jp, 0.6f);
  struct Case {
    const char* name;
    size_t queued;
    bool jpeg;
    int shown;
  };
  // Five at once: the first two taken see more than two waiting (late 1 and
  // 2, hidden). Twelve: late 1..9, of which 4 and 8 are shown, then three.
  const Case cases[] = {{"five H.264", 5, false, 3}, {"twelve H.264", 12, false, 5}, {"five JPEG", 5, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    // Holding the thread at the first packet lets the whole backlog queue up before the next one
    // is taken. Otherwise the number waiting, and with it the number shown, would depend on
    // timing.
    r.holdAt(1);
    viewer.start(7, u"", r.onPicture(), r.onHandled());
    viewer.queuePacket(c.jpeg ? packet(StreamKind::Jpeg, 96, 64, file) : streams().key());
    ASSERT_TRUE(r.waitHeld());
    // Starts at 1 because frame 0 went in as the key; the longest case ends at delta 12 of 13.
    for (size_t i = 1; i <= c.queued; ++i)
      viewer.queuePacket(c.jpeg ? packet(StreamKind::Jpeg, 96, 64, file) : streams().delta(i));
    r.release();
    ASSERT_TRUE(r.waitHandled(c.queued + 1));
    // The held packet was shown too, hence the extra one: twelve queued give 1 + 5 = 6 pictures.
    EXPECT_EQ(r.pictures(), 1 + c.shown);
    EXPECT_EQ(r.handled(), std::vector<bool>(c.queued + 1, false));
    // r goes out of scope with this round, so the viewer must have finished with its callbacks
    // first.
    viewer.stop();
  }
}

TEST_F(ScreenViewerTest, StopWithPacketsQueuedEmptiesEverythingAndNoCallbackFollows) {
  const Streams& s = streams();
  rec.holdAt(1);
  start();
  queue({s.key()});
  ASSERT_TRUE(rec.waitHeld());
  queue({s.delta(1), s.delta(2), s.delta(3)});
  // Runs on another thread because stop() cannot return while the decode thread is held, and only
  // this thread can release it.
  auto stopped = std::async(std::launch::async, [&] { viewer.stop(); });
  // Released any earlier, the decode thread could take the next delta before the stop had begun.
  ASSERT_TRUE(test::waitFor([&] { return !viewer.running; }));
  rec.release();
  ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(rec.handled().size(), 1u);
  EXPECT_EQ(rec.pictures(), 1);
  std::lock_guard<std::mutex> lock(viewer.mutex);
  EXPECT_TRUE(viewer.packets.empty());
  EXPECT_EQ(viewer.queuedBytes, 0u);
  EXPECT_EQ(viewer.picture.width, 0);
  EXPECT_EQ(viewer.picture.height, 0);
  EXPECT_TRUE(viewer.picture.bytes.empty());
}

TEST_F(ScreenViewerTest, TheQueueDropsItsOldestPastItsBoundAndReportsEachOnce) {
  struct Case {
    const char* name;
    size_t count;
    size_t size;
    size_t kept;
  };
  // Both rows overshoot by two: 18 packets of 1,000,000 bytes leave 16 queued and 2 dropped.
  const Case cases[] = {{"count", ScreenViewer::kMaxQueued + 2, 600, ScreenViewer::kMaxQueued},
                        {"bytes", 18, 1'000'000, 16}};
  const Streams& s = streams();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    // By the second packet the decoder is open and has shown two pictures, so a later request for
    // a key frame can only come from the drop.
    r.holdAt(2);
    viewer.start(7, u"", r.onPicture(), r.onHandled());
    viewer.queuePacket(s.key());
    viewer.queuePacket(s.delta(1));
    ASSERT_TRUE(r.waitHeld());
    // Deltas of the stream, padded out to the size; the oldest ones go.
    for (size_t i = 0; i < c.count; ++i) {
      // Cycles through deltas 2 to 13. Only their length matters, as none of them is to be shown
      // after the drop.
      Bytes p = s.delta(2 + i % 12);
      p.resize(c.size, 0);
      viewer.queuePacket(p);
    }
    {
      // The inner scope gives the mutex back before the decode thread is released and returns to
      // the queue.
      std::lock_guard<std::mutex> lock(viewer.mutex);
      EXPECT_EQ(viewer.packets.size(), c.kept);
      EXPECT_EQ(viewer.droppedPackets, c.count - c.kept);
      EXPECT_LE(viewer.queuedBytes, ScreenViewer::kMaxQueuedBytes);
    }
    r.release();
    // Every packet is reported once; the first drop asks for a key frame
    // and the decoder waits for one.
    ASSERT_TRUE(r.waitHandled(2 + c.count));
    std::vector<bool> expected(2 + c.count, false);
    // Entries 0 and 1 are the key and delta shown before the hold, so entry 2 is the first report
    // after the drop. With 18 packets that makes 20 entries, one of them true.
    expected[2] = true;
    EXPECT_EQ(r.handled(), expected);
    EXPECT_EQ(r.pictures(), 2);
    // A whole key frame ends the wait, and the picture count goes from 2 to 3.
    viewer.queuePacket(s.key());
    ASSERT_TRUE(r.waitHandled(3 + c.count));
    EXPECT_EQ(r.pictures(), 3);
    viewer.stop();
  }
}

} // namespace
} // namespace vl
