#include "common/text_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_check.h"

namespace {

// Each test starts with no I/O error pending.
class TextChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { TakeIoResult(); }
};

struct Recorder {
  std::vector<std::string> handOvers;
  bool fail = false;

  auto Sink() {
    return [this](std::string_view bytes) {
      handOvers.emplace_back(bytes);
      return !fail;
    };
  }
};

}  // namespace

TEST_F(TextChannelTest, HandsOverOnlyFullBuffersUntilFlushed) {
  Recorder recorder;
  TextChannel channel(recorder.Sink());
  channel.Write(std::string(200, 'a'));
  EXPECT_TRUE(recorder.handOvers.empty());
  channel.Write(std::string(56, 'b'));  // exactly full: still kept
  EXPECT_TRUE(recorder.handOvers.empty());
  channel.Write(std::string(300, 'c'));
  ASSERT_EQ(recorder.handOvers.size(), 2u);
  EXPECT_EQ(recorder.handOvers[0], std::string(200, 'a') + std::string(56, 'b'));
  EXPECT_EQ(recorder.handOvers[1], std::string(256, 'c'));
  channel.Flush();
  ASSERT_EQ(recorder.handOvers.size(), 3u);
  EXPECT_EQ(recorder.handOvers[2], std::string(44, 'c'));
  channel.Flush();  // nothing left: no empty hand-over
  EXPECT_EQ(recorder.handOvers.size(), 3u);
  EXPECT_FALSE(IoErrorPending());
}

TEST_F(TextChannelTest, EndLineHandsTheLineOverAtOnce) {
  Recorder recorder;
  TextChannel channel(recorder.Sink());
  channel.Write("a line");
  channel.EndLine();
  channel.EndLine();
  EXPECT_EQ(recorder.handOvers, (std::vector<std::string>{"a line\r\n", "\r\n"}));
}

TEST_F(TextChannelTest, AFailedFlushDropsTheBufferAndLeaves101Pending) {
  Recorder recorder;
  TextChannel channel(recorder.Sink());
  recorder.fail = true;
  channel.Write("lost line\r\n");
  channel.Flush();
  EXPECT_EQ(TakeIoResult(), ErrorNumber::kDiskFull);
  recorder.fail = false;
  channel.Flush();
  EXPECT_EQ(recorder.handOvers.size(), 1u);  // the dropped bytes are not handed over again
}

TEST_F(TextChannelTest, DoesNothingWhileAnErrorIsPending) {
  Recorder recorder;
  TextChannel channel(recorder.Sink());
  SetIoError(ErrorNumber::kReadPastEnd);
  channel.Write(std::string(600, 'x'));
  channel.Flush();
  EXPECT_TRUE(recorder.handOvers.empty());
  EXPECT_EQ(TakeIoResult(), ErrorNumber::kReadPastEnd);
  channel.Flush();
  EXPECT_TRUE(recorder.handOvers.empty());
}
