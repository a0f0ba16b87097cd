// What download_file carries and how it ends besides success: the page's
// session (user agent and cookies, each host only its own), progress shown in
// the window and Cancel, and the reserve that keeps the disk from filling.

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "app/web_download.h"
#include "download_fixture.h"
#include "services/disk_reserve.h"

namespace hv::test {
namespace {

using namespace std::chrono_literals;

// Plain substring search. The header checks pass the line breaks in `part` as well, so that a
// whole header line has to match.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Waits for `done` without a main loop; false after the patience ran out.
template <class Done>
bool wait_for(Done done) {
  // The steady clock keeps a change of the system time from cutting the wait short or drawing it
  // out. The deadline is looked at only after `done` said no, so a condition that already holds
  // returns true without sleeping.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST_F(DownloadTest, CarriesTheWindowsUserAgentAndEachHostOnlyItsOwnCookies) {
  // The prefix is 17 characters long, so what is left starts at the port. std::stoi stops at the
  // first character that is no digit, which drops a path or slash behind it.
  const std::string port =
      std::to_string(std::stoi(server_.url("").substr(std::strlen("http://127.0.0.1:"))));
  window_->session = {
      .user_agent = "Harbovane-Test/1.0",
      .cookies =
          {
              {.domain = "127.0.0.1", .path = "/", .name = "session", .value = "s1"},
              {.domain = "127.0.0.1", .path = "/elsewhere", .name = "narrow", .value = "n1"},
              {.domain = "localhost", .path = "/", .name = "other", .value = "o1"},
              {.domain = "127.0.0.1", .path = "/", .name = "stale", .value = "x", .expires = 1000},
          },
  };
  server_.route("/private/report.pdf", {.body = "%PDF the report"});
  // Both names lead to this server on the same port, yet they are different hosts for cookies. So
  // one server can see both sides of the redirect.
  server_.route("/away", redirect("http://localhost:" + port + "/there"));
  server_.route("/there", {.body = "moved"});

  EXPECT_EQ(fetch(server_.url("/private/report.pdf"), "report.pdf"), std::nullopt);
  EXPECT_EQ(fetch(server_.url("/away"), "moved.txt"), std::nullopt);

  const std::string first = server_.last_head("/private/report.pdf");
  // The line breaks on both sides pin the whole header. A line such as "Cookie: session=s1;
  // narrow=n1" would not match, so these checks also show that no further cookie was sent.
  EXPECT_TRUE(contains(first, "\r\nUser-Agent: Harbovane-Test/1.0\r\n")) << first;
  EXPECT_TRUE(contains(first, "\r\nCookie: session=s1\r\n")) << first;
  const std::string away = server_.last_head("/away");
  EXPECT_TRUE(contains(away, "\r\nCookie: session=s1\r\n")) << away;
  // The redirect's target is another host: only its own cookie goes there.
  const std::string there = server_.last_head("/there");
  EXPECT_TRUE(contains(there, "\r\nCookie: other=o1\r\n")) << there;
  EXPECT_TRUE(contains(there, "\r\nUser-Agent: Harbovane-Test/1.0\r\n")) << there;
  // The redirected file is saved under the name the call gave, not under one taken from either
  // URL.
  EXPECT_EQ(files(), (Files{{"report.pdf", "%PDF the report"}, {"moved.txt", "moved"}}));
}

// A window the site opened carries the main window's role, yet answers its
// own calls: its page's cookies go with the request, and its notices and
// transfer rows are its own, whatever the main window shows meanwhile.
TEST_F(DownloadTest, ACallIsAnsweredByTheWindowItCameFrom) {
  // The main window gets a user agent of its own and no cookies, so a request that took the wrong
  // window's session would show in both headers.
  window_->session = {.user_agent = "Main/1.0", .cookies = {}};
  auto opened = std::make_shared<FakeWindow>("lumo");
  opened->session = {.user_agent = "Opened/1.0",
                     .cookies = {{.domain = "127.0.0.1", .path = "/", .name = "login", .value = "yes"}}};
  server_.route("/private.txt", {.body = "the private file"});

  EXPECT_EQ(
      call("download_file", R"({"params":[")" + server_.url("/private.txt") + R"(","private.txt"]})", opened),
      std::nullopt);
  // The bytes 104 and 105 are "hi", the content expected in made.txt below.
  EXPECT_EQ(
      call("download_file_by_binary", R"({"params":{"filename":"made.txt","binary":[104,105]}})", opened),
      std::nullopt);

  const std::string head = server_.last_head("/private.txt");
  EXPECT_TRUE(contains(head, "\r\nCookie: login=yes\r\n")) << head;
  EXPECT_TRUE(contains(head, "\r\nUser-Agent: Opened/1.0\r\n")) << head;
  // Two commands ran, and each one gives a started and a saved notice, in that order.
  EXPECT_EQ(opened->scripts(), (std::vector<std::string>{kStarted, kSaved, kStarted, kSaved}));
  // One row for two saved files: the bytes handed over by the page need no transfer and are not
  // listed.
  EXPECT_EQ(opened->transfers().size(), 1u);
  EXPECT_EQ(notices(), std::vector<std::string>{});
  EXPECT_TRUE(window_->transfers().empty());
  EXPECT_EQ(files(), (Files{{"private.txt", "the private file"}, {"made.txt", "hi"}}));
}

TEST_F(DownloadTest, WithoutASessionTheRequestCarriesNeitherCookiesNorAUserAgent) {
  // The window now fails when asked for its session. The download must go on without one instead
  // of failing too.
  window_->failing.insert("site_session");
  server_.route("/a.txt", {.body = "plain"});
  EXPECT_EQ(fetch(server_.url("/a.txt"), "a.txt"), std::nullopt);
  const std::string head = server_.last_head("/a.txt");
  // Searched without line breaks or a value, so such a header fails the test wherever it stands
  // and whatever it holds.
  EXPECT_FALSE(contains(head, "Cookie:")) << head;
  EXPECT_FALSE(contains(head, "User-Agent:")) << head;
  EXPECT_EQ(files(), (Files{{"a.txt", "plain"}}));
}

TEST_F(DownloadTest, ShowsProgressInTheWindowAndCancelLeavesNothing) {
  // 64 MiB in pieces of 16 KiB makes 4096 pieces. With 50 ms between them the body takes over 200
  // seconds, so Cancel surely comes in the middle of it.
  constexpr std::uint64_t kSize = 64ull * 1024 * 1024;
  // A body that arrives far slower than the test runs.
  server_.route("/slow.bin", {.generated_size = kSize, .piece_size = 16 * 1024, .pause = 50ms});
  // The callback shares ownership of the promise. A failed ASSERT leaves the test early, and a
  // reply that comes after that still has a place to go.
  auto reply = std::make_shared<std::promise<Reply>>();
  auto replied = reply->get_future();
  download_file(app_, services_, window_, {server_.url("/slow.bin"), "slow.bin"},
                [reply](Reply error) { reply->set_value(std::move(error)); });

  // Waiting for received bytes, not just for the row, means that the response has begun, so the
  // total is known and there is a partly written file for Cancel to clean up.
  ASSERT_TRUE(
      wait_for([&] { return !window_->transfers().empty() && window_->transfers()[0]->received > 0; }));
  auto transfer = window_->transfers()[0];
  EXPECT_EQ(transfer->name, "slow.bin");
  EXPECT_EQ(transfer->total, kSize);
  EXPECT_FALSE(transfer->ended);
  transfer->cancel();

  ASSERT_EQ(replied.wait_for(kPatience), std::future_status::ready);
  // The page gets the cancel as an error text, while the window shows a notice of its own for it
  // rather than the one for a failure.
  EXPECT_EQ(replied.get(), "The transfer was cancelled");
  EXPECT_TRUE(transfer->ended);
  EXPECT_EQ(notices(), (std::vector<std::string>{kStarted, kCancelled}));
  EXPECT_EQ(files(), Files{});
}

TEST_F(DownloadTest, CancelEndsADownloadStillWaitingForAConnectionAtOnce) {
  // One gate for all the held responses: they share its future, so a single set_value further down
  // lets all six go on.
  std::promise<void> release;
  server_.route("/held.bin", {.body = "held", .gate = release.get_future().share()});
  server_.route("/queued.bin", {.body = "queued"});
  // Six downloads hold every connection the host gets; a seventh waits.
  std::vector<std::future<Reply>> held;
  for (int i = 0; i < 6; ++i) {
    auto reply = std::make_shared<std::promise<Reply>>();
    held.push_back(reply->get_future());
    download_file(app_, services_, window_, {server_.url("/held.bin"), "held.bin"},
                  [reply](Reply error) { reply->set_value(std::move(error)); });
  }
  // All six requests must have reached the server before the seventh download starts, or that one
  // could take a connection and would not be waiting.
  ASSERT_TRUE(wait_for([&] { return server_.requests("/held.bin") == 6; }));
  auto reply = std::make_shared<std::promise<Reply>>();
  auto replied = reply->get_future();
  download_file(app_, services_, window_, {server_.url("/queued.bin"), "queued.bin"},
                [reply](Reply error) { reply->set_value(std::move(error)); });
  // The row is there although no connection is: a download is listed before its request goes out,
  // which is what makes it possible to cancel it while it waits. It was started last, hence index
  // 6.
  ASSERT_TRUE(wait_for([&] { return window_->transfers().size() == 7; }));
  window_->transfers()[6]->cancel();

  // Answered while every connection is still taken.
  ASSERT_EQ(replied.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(replied.get(), "The transfer was cancelled");
  release.set_value();
  // The held downloads end in success, so the cancel touched none but its own.
  for (auto& done : held) {
    ASSERT_EQ(done.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(done.get(), std::nullopt);
  }
  // The connections are free again by now, and still the cancelled request was not sent.
  EXPECT_EQ(server_.requests("/queued.bin"), 0);
}

TEST_F(DownloadTest, DownloadsOfOneNameRunningAtOnceAreListedUnderTheNamesTheyGet) {
  // The gate keeps all three unfinished while their names are compared. Each name must therefore
  // avoid those of downloads still running, not only those of finished files.
  std::promise<void> release;
  server_.route("/same.bin", {.body = "same", .gate = release.get_future().share()});
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < 3; ++i) {
    auto reply = std::make_shared<std::promise<Reply>>();
    replies.push_back(reply->get_future());
    download_file(app_, services_, window_, {server_.url("/same.bin"), "same.bin"},
                  [reply](Reply error) { reply->set_value(std::move(error)); });
  }
  ASSERT_TRUE(wait_for([&] { return window_->transfers().size() == 3; }));
  // A set, because the order of the rows does not matter here. Two rows of one name would fall
  // together and leave fewer than three entries.
  std::set<std::string> listed;
  for (const auto& transfer : window_->transfers()) listed.insert(transfer->name);
  EXPECT_EQ(listed, (std::set<std::string>{"same.bin", "same-1.bin", "same-2.bin"}));
  release.set_value();
  for (auto& reply : replies) {
    ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reply.get(), std::nullopt);
  }
  EXPECT_EQ(files(), (Files{{"same.bin", "same"}, {"same-1.bin", "same"}, {"same-2.bin", "same"}}));
}

// The fake window keeps the rows it was given, so a row that left the list is still found here and
// is known by its `ended` flag.
TEST_F(DownloadTest, AQuickDownloadIsListedAndLeavesTheListWhenDone) {
  server_.route("/a.txt", {.body = "quick"});
  EXPECT_EQ(fetch(server_.url("/a.txt"), "a.txt"), std::nullopt);
  ASSERT_EQ(window_->transfers().size(), 1u);
  EXPECT_TRUE(window_->transfers()[0]->ended);
}

// The division rounds down: 8 MiB is 8388608 bytes, and a hundredth of it is 83886. From 100 GiB
// on the limit holds, so 4096 GiB keeps 1 GiB and not nearly 41.
TEST(DiskReserveTest, IsOnePercentOfTheFileSystemAtMostOneGibibyte) {
  constexpr std::uint64_t kGiB = 1ull << 30;
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 0},
      {100, 1},
      {8 * 1024 * 1024, 83886},
      {50 * kGiB, kGiB / 2},
      {100 * kGiB, kGiB},
      {4096 * kGiB, kGiB},
  };
  for (const auto& [size, reserve] : cases) EXPECT_EQ(disk_reserve_for(size), reserve) << size;
}

// A Downloads directory on a small file system of its own.
class SmallDiskTest : public DownloadTest {
 protected:
  // Small enough to fill quickly. Its reserve is 16777216 / 100, or 167772 bytes.
  static constexpr std::uint64_t kDiskSize = 16 * 1024 * 1024;

  // Mounting needs privileges that not every machine grants the tests. Where it is refused the
  // test is skipped with the system's reason, not failed.
  void SetUp() override {
    dir_ = home_.path() / "small";
    fs::create_directories(dir_);
    const std::string options = "size=" + std::to_string(kDiskSize);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    // TearDown runs after a skipped SetUp as well, so it must know whether there is anything to
    // unmount.
    mounted_ = true;
    app_.downloads = dir_;
  }
  void TearDown() override {
    // Unmounted here because home_, which holds the mount point, is destroyed only after TearDown.
    if (mounted_) ::umount(dir_.c_str());
  }

  // Bytes taken on the whole file system, not the sum of the visible files: blocks of a deleted
  // file that is still open count too.
  std::uint64_t used() const {
    struct statvfs stats {};
    ::statvfs(dir_.c_str(), &stats);
    return (std::uint64_t{stats.f_blocks} - stats.f_bfree) * stats.f_frsize;
  }

  // Maps each name to an empty string without reading the file, so expected values in these tests
  // carry "" as content.
  Files saved() const {
    Files found;
    for (const auto& entry : fs::directory_iterator(dir_)) found[entry.path().filename().string()] = "";
    return found;
  }

  fs::path dir_;
  bool mounted_ = false;
};

// Runs in the ordinary download folder, which has room, so only the error's text can lead to the
// disk-full notice.
TEST_F(DownloadTest, AWebViewDownloadThatRanOutOfSpaceSaysTheDiskIsFull) {
  auto download = save_web_download(app_, names_, window_);
  download->started([] {});
  ASSERT_TRUE(download->destination("report.pdf"));
  // As WebKit says it, whatever room the disk has again by now.
  download->failed(std::string("Error writing to file: ") + std::strerror(ENOSPC));
  EXPECT_EQ(notices(), (std::vector<std::string>{kStarted, kDiskFull}));
  EXPECT_EQ(files(), Files{});
}

TEST_F(SmallDiskTest, EveryKindStopsAtTheReserveAndFreesWhatItWrote) {
  // 1 TiB against a disk of 16 MiB: only a stop on the program's side can end this download.
  server_.route("/endless", {.generated_size = 1ull << 40});
  server_.route("/fits", {.body = std::string(1024 * 1024, 'f')});

  auto endless = fetch(server_.url("/endless"), "endless.bin");
  ASSERT_TRUE(endless.has_value());
  // The error is built anew from the reply's text, so a full disk must be recognisable by the
  // message alone.
  EXPECT_TRUE(is_disk_full(Error{*endless})) << *endless;
  // Stopped at the reserve, before the file system ran out.
  EXPECT_TRUE(contains(*endless, "keeps its last")) << *endless;
  // As many bytes as the whole disk has, so they cannot fit beside the reserve.
  auto binary =
      download_file_by_binary(app_, names_, window_, {"big.bin", std::vector<std::uint8_t>(kDiskSize, 7)});
  ASSERT_TRUE(binary.has_value());
  EXPECT_TRUE(is_disk_full(Error{*binary})) << *binary;
  EXPECT_EQ(notices(), (std::vector<std::string>{kStarted, kDiskFull, kStarted, kDiskFull}));
  EXPECT_EQ(saved(), Files{});
  // An empty folder is not enough: a file removed but still held open would keep its blocks and
  // show up here.
  EXPECT_LT(used(), 64u * 1024);

  // The room is usable again, and the two failures before do not keep a later download from
  // succeeding.
  EXPECT_EQ(fetch(server_.url("/fits"), "fits.bin"), std::nullopt);
  EXPECT_EQ(saved(), (Files{{"fits.bin", ""}}));
}

}  // namespace
}  // namespace hv::test
