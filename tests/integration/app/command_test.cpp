// The command handler: name matching, argument errors and replies.

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download_fixture.h"

namespace hv::test {
namespace {

// Names match case-sensitively: only the capitals set this one apart from download_file. The empty
// notice list shows that an unmatched name gets not even the start notice.
TEST_F(DownloadTest, UnknownCommandsAreNotFound) {
  EXPECT_EQ(call("Download_File", R"({"params":{"url":"x","filename":"y"}})"),
            "command Download_File not found");
  EXPECT_TRUE(notices().empty());
}

// The name is 1 MiB long; the reply quotes its first 80 characters and then "...", which makes 8 +
// 80 + 3 + 10 = 101 bytes in all.
TEST_F(DownloadTest, AHugeUnknownNameIsQuotedShort) {
  EXPECT_EQ(call(std::string(1 << 20, 'x'), "{}"), "command " + std::string(80, 'x') + "... not found");
}

TEST_F(DownloadTest, CommandsAnswerArgumentErrors) {
  EXPECT_EQ(
      call("download_file", R"({"url":"x"})"),
      "invalid args `params` for command `download_file`: command download_file missing required key params");
  EXPECT_EQ(
      call("download_file_by_binary", "[]"),
      "invalid args `params` for command `download_file_by_binary`: command download_file_by_binary missing "
      "required key params");
  // 256 is one above the largest byte value, so the array must be refused as a whole, not cut down
  // to fit.
  auto bad_byte = call("download_file_by_binary", R"({"params":{"filename":"a","binary":[1,256]}})");
  ASSERT_TRUE(bad_byte.has_value());
  // rfind with position 0 can match only at the start, so this is a prefix check; the decoder's
  // own wording after it stays open.
  EXPECT_EQ(bad_byte->rfind("invalid args `params` for command `download_file_by_binary`: ", 0), 0u)
      << *bad_byte;
  // Arguments are decoded before any notice is shown, so a refused call doesn't announce a
  // download that never starts.
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(files(), Files{});
}

// Covers both forms of params: an array by position (address, then name) and an object with its
// keys in another order. The unknown key "extra" beside params is ignored, and the bytes 104 and
// 105 are "hi".
TEST_F(DownloadTest, CommandsRunAndReplyNull) {
  server_.route("/c.txt", {.body = "via the bridge"});
  EXPECT_EQ(call("download_file", R"({"params":[")" + server_.url("/c.txt") + R"(","c.txt"],"extra":1})"),
            std::nullopt);
  EXPECT_EQ(call("download_file_by_binary", R"({"params":{"binary":[104,105],"filename":"d.txt"}})"),
            std::nullopt);
  EXPECT_EQ(files(), (Files{{"c.txt", "via the bridge"}, {"d.txt", "hi"}}));
  EXPECT_EQ(notices(), (std::vector<std::string>{kStarted, kSaved, kStarted, kSaved}));
}

// A client whose every request fails before it reaches the network.
class FailingClient : public http::Client {
 public:
  // Completes inside get itself, on the caller's thread, and never touches the body sink.
  void get(http::Request, http::BodySink, http::Completion done) override {
    done(Error{"the network is down"});
  }
};

TEST_F(DownloadTest, AFailingClientEndsTheCallWithTheFailureNoticeAndNothingSaved) {
  FailingClient failing;
  // The fixture's own handler is bound to the real HTTP client, so this test makes another with
  // the failing one; pool and names stay shared.
  auto handler = make_command_handler(Services{failing, tasks_, names_});
  auto reply = std::make_shared<std::promise<Reply>>();
  auto replied = reply->get_future();
  handler(app_, {"download_file", R"({"params":["http://127.0.0.1:9/report.pdf","report.pdf"]})",
                 [reply](Reply error) { reply->set_value(std::move(error)); }, window_});
  ASSERT_EQ(replied.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(replied.get(), "the network is down");
  EXPECT_EQ(notices(), kNotSaved);
  EXPECT_EQ(files(), Files{});
}

// Calls still queued when the pool shuts down, as it does at quit, are each
// answered without their work: nothing is saved, nothing is left behind.
TEST_F(DownloadTest, CallsQueuedAtShutdownAreAnsweredWithoutTheirWork) {
  std::promise<void> release;
  auto released = release.get_future().share();
  // The fixture's pool has two workers, and these two tasks block both, so the calls made below
  // stay queued.
  for (int i = 0; i < 2; ++i) tasks_.spawn([released] { released.wait(); });
  constexpr int kCount = 100;
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < kCount; ++i) {
    auto reply = std::make_shared<std::promise<Reply>>();
    replies.push_back(reply->get_future());
    handle_command(app_,
                   {"download_file_by_binary", R"({"params":{"filename":"queued.bin","binary":[1,2,3]}})",
                    [reply](Reply error) { reply->set_value(std::move(error)); }, window_});
  }
  // Shutdown gets its own thread so that this one can still open the gate. The gate opens only
  // once the pool reports that it is stopping; a worker freed earlier could run queued calls and
  // save files.
  std::thread quitting([this] { tasks_.shutdown(); });
  while (!tasks_.stopping()) std::this_thread::yield();
  release.set_value();
  quitting.join();
  for (auto& reply : replies) {
    ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reply.get(), "cancelled: the program is quitting");
  }
  EXPECT_EQ(files(), Files{});
  EXPECT_TRUE(notices().empty());
}

}  // namespace
}  // namespace hv::test
