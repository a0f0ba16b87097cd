// The two download commands against a real HTTP server on
// 127.0.0.1 and a temporary Downloads directory.

#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "download_fixture.h"

namespace hv::test {
namespace {

// Files and notices are read as soon as the reply arrives, so both notices must be shown, and the
// file be in place, before the call is answered.
TEST_F(DownloadTest, SavesTheBodyUnderTheGivenName) {
  server_.route("/files/report.pdf", {.body = "%PDF-1.7 content"});
  EXPECT_EQ(fetch(server_.url("/files/report.pdf"), "report.pdf"), std::nullopt);
  EXPECT_EQ(notices(), kSucceeded);
  EXPECT_EQ(files(), (Files{{"report.pdf", "%PDF-1.7 content"}}));
}

// The HTTP status plays no part in the outcome: a 404 with a body counts as a successful download.
TEST_F(DownloadTest, SavesAnErrorPageLikeAnyBody) {
  server_.route("/missing", {.status = 404, .body = "<html>no such file</html>"});
  EXPECT_EQ(fetch(server_.url("/missing"), "report.pdf"), std::nullopt);
  EXPECT_EQ(notices(), kSucceeded);
  EXPECT_EQ(files(), (Files{{"report.pdf", "<html>no such file</html>"}}));
}

TEST_F(DownloadTest, FollowsUpToTenRedirects) {
  // Each /hop/i leads to /hop/i-1, so starting at /hop/10 takes exactly ten redirects to reach
  // /hop/0, the most that is allowed.
  for (int i = 1; i <= 10; ++i)
    server_.route("/hop/" + std::to_string(i), redirect("/hop/" + std::to_string(i - 1)));
  server_.route("/hop/0", {.body = "arrived"});
  EXPECT_EQ(fetch(server_.url("/hop/10"), "end.txt"), std::nullopt);
  EXPECT_EQ(notices(), kSucceeded);
  EXPECT_EQ(files(), (Files{{"end.txt", "arrived"}}));
}

TEST_F(DownloadTest, FailsWithoutLeavingAnything) {
  // One hop more than the limit: /hop/11 needs eleven redirects to reach the body.
  for (int i = 1; i <= 11; ++i)
    server_.route("/hop/" + std::to_string(i), redirect("/hop/" + std::to_string(i - 1)));
  server_.route("/hop/0", {.body = "too far"});
  // This route and the next fail during the transfer of a 1 MiB body, so the check for an empty
  // directory below also covers data received before the failure.
  server_.route("/reset",
                {.body = std::string(1 << 20, 'r'), .ending = Response::Ending::Reset, .piece_size = 4096});
  server_.route("/cut",
                {.body = std::string(1 << 20, 'c'), .ending = Response::Ending::CutOff, .piece_size = 4096});
  // The first address is plain http here, so the other scheme has to be refused when the redirect
  // is followed, not when the address is first checked.
  server_.route("/to-file", redirect("file:///etc/hostname"));
  server_.route("/to-ftp", redirect("ftp://127.0.0.1/x"));

  struct Case {
    std::string url;
    std::string reason;  // a part of the reply
  };
  // The upper-case FILE address shows that the scheme is compared without regard to case. Only a
  // part of each reply is compared, as the rest varies, for example with the port.
  const Case cases[] = {
      {server_.url("/hop/11"), "Maximum (10) redirects followed"},
      {server_.url("/reset"), "Recv failure: Connection reset by peer"},
      {server_.url("/cut"), "transfer closed with"},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/x", "Failed to connect to 127.0.0.1"},
      {"file:///etc/hostname", "only http and https"},
      {"ftp://127.0.0.1/x", "only http and https"},
      {"FILE:///etc/hostname", "only http and https"},
      {"data:text/plain,hello", "only http and https"},
      {"/relative/report.pdf", "not an absolute address"},
      {"http://[::1/x", "Cannot parse the address"},
      {server_.url("/to-file"), "file"},
      {server_.url("/to-ftp"), "ftp"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.url);
    // The window keeps its notices across the loop: two are there after the first case, four after
    // the second. The count taken here marks where this case's own begin.
    auto before = notices().size();
    auto reply = fetch(test.url, "report.pdf");
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(reply->find(test.reason), std::string::npos) << *reply;
    auto shown = notices();
    // Even an address refused without any network traffic shows the start notice first and then
    // the failure.
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<long>(before), shown.end()), kNotSaved);
    // files() lists hidden entries too, so a temporary file left behind would fail this check.
    EXPECT_EQ(files(), Files{});
  }
}

TEST_F(DownloadTest, AHugeAddressIsCutInTheReply) {
  const std::string tail(10 << 20, 'a');
  struct Case {
    std::string url;
    std::string reason;  // a part of the reply
  };
  // The first three are refused for their form. The last is a well-formed address, so its expected
  // part only asks that the reply still shows how the address begins.
  const Case cases[] = {
      {"ftp://127.0.0.1/" + tail, "only http and https"},
      {"/relative/" + tail, "not an absolute address"},
      {"http://[::1/" + tail, "Cannot parse the address"},
      {"http://127.0.0.1/" + tail, "http://127.0.0.1/aaa"},
  };
  for (const auto& test : cases) {
    // The trace is cut as well; otherwise a failure would print 10 MiB of address.
    SCOPED_TRACE(test.url.substr(0, 20));
    auto reply = fetch(test.url, "report.pdf");
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(reply->find(test.reason), std::string::npos) << reply->substr(0, 200);
    // The bound covers the whole reply, reason included, against an address of more than 10 MiB.
    EXPECT_LT(reply->size(), 300u) << reply->substr(0, 200);
    EXPECT_EQ(files(), Files{});
  }
}

TEST_F(DownloadTest, NeverReplacesAFile) {
  std::ofstream(home_.download_dir() / "report.pdf") << "the user's own";
  server_.route("/report.pdf", {.body = "downloaded"});
  EXPECT_EQ(fetch(server_.url("/report.pdf"), "report.pdf"), std::nullopt);
  EXPECT_EQ(files(), (Files{{"report.pdf", "the user's own"}, {"report-1.pdf", "downloaded"}}));
}

TEST_F(DownloadTest, ManyDownloadsOfOneNameAllLandUnderDistinctNames) {
  constexpr int kCount = 50;
  // 64 KiB in pieces of 8192 bytes makes eight pieces; the pauses stretch each transfer so that
  // many downloads are under way together and compete for the same name.
  server_.route(
      "/same",
      {.body = std::string(64 * 1024, 's'), .piece_size = 8192, .pause = std::chrono::milliseconds(5)});
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < kCount; ++i) {
    auto reply = std::make_shared<std::promise<Reply>>();
    replies.push_back(reply->get_future());
    // handle_command returns at once, whereas call() would wait for each reply and run the
    // downloads one after another. No window is named, so the main window is used.
    handle_command(app_, {"download_file",
                          R"({"params":{"url":")" + server_.url("/same") + R"(","filename":"same.bin"}})",
                          [reply](Reply error) { reply->set_value(std::move(error)); }});
  }
  for (auto& reply : replies) {
    ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reply.get(), std::nullopt);
  }
  // The names must have no gaps: same.bin and then same-1.bin to same-49.bin, each with the
  // complete body.
  Files expected;
  expected["same.bin"] = std::string(64 * 1024, 's');
  for (int i = 1; i < kCount; ++i)
    expected["same-" + std::to_string(i) + ".bin"] = std::string(64 * 1024, 's');
  EXPECT_EQ(files(), expected);
  // Two notices per call, 100 in all. Only the total is checked, because notices of different
  // calls may interleave.
  EXPECT_EQ(notices().size(), 2u * kCount);
}

// More downloads wait for the network than there are worker threads (yet
// fewer than the connections to one host), and a later one still runs to its
// end meanwhile.
TEST_F(DownloadTest, DownloadsWaitingForTheNetworkHoldNoOtherBack) {
  // Five is more than the pool's two workers, so the quick download could not finish if each
  // waiting one kept a worker.
  const int held_count = 5;
  std::promise<void> release;
  server_.route("/held", {.body = "late", .gate = release.get_future().share()});
  server_.route("/quick", {.body = "early"});
  std::vector<std::future<Reply>> held_replies;
  for (int i = 0; i < held_count; ++i) {
    auto held = std::make_shared<std::promise<Reply>>();
    held_replies.push_back(held->get_future());
    handle_command(app_, {"download_file", R"({"params":[")" + server_.url("/held") + R"(","held.txt"]})",
                          [held](Reply error) { held->set_value(std::move(error)); }});
  }
  // call() waits for the reply, so this line returns only if the quick download ends while the
  // five are still held.
  EXPECT_EQ(call("download_file", R"({"params":[")" + server_.url("/quick") + R"(","quick.txt"]})"),
            std::nullopt);
  // The held downloads must not show in the directory yet, not even as empty or hidden files.
  EXPECT_EQ(files(), (Files{{"quick.txt", "early"}}));
  release.set_value();
  for (auto& reply : held_replies) {
    ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reply.get(), std::nullopt);
  }
  EXPECT_EQ(files().size(), static_cast<std::size_t>(held_count) + 1);
}

// A thousand downloads at once under the usual limit of open files: they wait
// for connections instead of failing, each call gets its one reply, and a
// large save made meanwhile lands too.
TEST_F(DownloadTest, AThousandDownloadsAtOnceAllEndWithinTheOpenFileLimit) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // Sets the soft limit to 1024, or to the hard limit where that is lower. The limit belongs to
  // the whole process, not to this test alone.
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  constexpr int kCount = 1000;
  server_.route("/many", {.body = std::string(4096, 'm'), .pause = std::chrono::milliseconds(2)});
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < kCount; ++i) {
    auto reply = std::make_shared<std::promise<Reply>>();
    replies.push_back(reply->get_future());
    handle_command(app_, {"download_file",
                          R"({"params":{"url":")" + server_.url("/many") + R"(","filename":"many.bin"}})",
                          [reply](Reply error) { reply->set_value(std::move(error)); }});
  }
  std::string large = R"({"params":{"filename":"large.bin","binary":[)";
  // Builds 2,097,152 elements; each takes two characters with its comma, so the arguments are
  // about 4 MiB of text for 2 MiB of data.
  for (int i = 0; i < 2 * 1024 * 1024; ++i) large += i == 0 ? "7" : ",7";
  EXPECT_EQ(call("download_file_by_binary", large + "]}}"), std::nullopt);
  int failed = 0;
  for (auto& reply : replies) {
    ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready) << "a call was never answered";
    // A reply that holds a value is an error message. Counting them lets the loop collect every
    // reply before the test judges the result.
    if (reply.get()) ++failed;
  }
  EXPECT_EQ(failed, 0);
  const auto saved = files();
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(kCount) + 1);
  EXPECT_EQ(saved.at("large.bin").size(), 2u * 1024 * 1024);
  // 1000 downloads and the one large save show two notices each: 2002.
  EXPECT_EQ(notices().size(), 2u * (kCount + 1));
}

// Uses fetch_for because the command path of the fixture would put the main window in place of
// none. The empty list shows that the notices don't fall back to that window.
TEST_F(DownloadTest, SavesWithoutAWindow) {
  server_.route("/a.txt", {.body = "quietly"});
  EXPECT_EQ(fetch_for(nullptr, server_.url("/a.txt"), "a.txt"), std::nullopt);
  EXPECT_EQ(files(), (Files{{"a.txt", "quietly"}}));
  EXPECT_TRUE(notices().empty());
}

TEST_F(DownloadTest, ReportsAMissingDownloadsDirectory) {
  app_.downloads.reset();
  server_.route("/a.txt", {.body = "nowhere"});
  EXPECT_EQ(fetch(server_.url("/a.txt"), "a.txt"),
            "Cannot find the Downloads directory: no Downloads directory");
  EXPECT_EQ(notices(), kNotSaved);
  // The directory is looked up before the request is made, so the server never hears of a download
  // that has nowhere to go.
  EXPECT_EQ(server_.requests("/a.txt"), 0);
}

// All 256 byte values, NUL and line breaks among them, must survive without any text conversion.
// Empty data is valid too and makes an empty file.
TEST_F(DownloadTest, BinaryWritesTheExactBytes) {
  std::vector<std::uint8_t> all_bytes(256);
  for (int i = 0; i < 256; ++i) all_bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(download_file_by_binary(app_, names_, window_, {"bytes.bin", all_bytes}), std::nullopt);
  EXPECT_EQ(download_file_by_binary(app_, names_, window_, {"empty.bin", {}}), std::nullopt);
  EXPECT_EQ(notices(), (std::vector<std::string>{kStarted, kSaved, kStarted, kSaved}));
  EXPECT_EQ(files(),
            (Files{{"bytes.bin", std::string(all_bytes.begin(), all_bytes.end())}, {"empty.bin", ""}}));
}

TEST_F(DownloadTest, NamesAreReducedToTheirFinalComponent) {
  server_.route("/f", {.body = "f"});
  // The order matters, as files stay from case to case: the second and third reports get -1 and
  // -2. Names with no usable final part become "download" and share one counter. Percent escapes
  // are not decoded, and the explicit length 3 keeps the NUL inside the last name.
  const std::pair<std::string, std::string> cases[] = {
      {"docs/report.pdf", "report.pdf"},
      {"../report.pdf", "report-1.pdf"},
      {"/tmp/report.pdf", "report-2.pdf"},
      {"my%20file.pdf", "my%20file.pdf"},
      {"", "download"},
      {".", "download-1"},
      {"..", "download-2"},
      {"folder/", "download-3"},
      {std::string("a\0b", 3), "a_b"},
  };
  for (const auto& [given, saved] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(fetch(server_.url("/f"), given), std::nullopt);
    EXPECT_EQ(files().count(saved), 1u);
  }
  // Each case adds exactly one file, so an equal total rules out strays beside the expected names.
  EXPECT_EQ(files().size(), std::size(cases));
}

// Names that a site's users choose become plain visible names of at most 255
// bytes, through both commands alike; a long name taken twice still fits.
TEST_F(DownloadTest, NamesAreCleanedAndShortenedByBothCommands) {
  server_.route("/f", {.body = "f"});
  const std::string stem(300, 's');
  const std::string longest = std::string(251, 'l') + ".txt";
  // A name is limited to 255 bytes with its extension kept: 251 + 4 for ".txt". When the longest
  // name is taken, the stem gives way to the counter: 249 + 2 + 4 is 255 again, so the repeated
  // case must follow the first. The three bytes E2 80 AE are one character, U+202E, and become a
  // single "_".
  const std::pair<std::string, std::string> cases[] = {
      {".bash_profile", "bash_profile"},
      {".xsessionrc", "xsessionrc"},
      {".pam_environment", "pam_environment"},
      {"a\nb", "a_b"},
      {"tab\there\x01", "tab_here_"},
      {"invoice\xE2\x80\xAEtxt.exe", "invoice_txt.exe"},
      {"...", "download"},
      {stem + ".pdf", std::string(251, 's') + ".pdf"},
      {longest, longest},
      {longest, std::string(249, 'l') + "-1.txt"},
  };
  for (bool by_binary : {true, false}) {
    for (const auto& [given, saved] : cases) {
      SCOPED_TRACE(given);
      SCOPED_TRACE(by_binary ? "download_file_by_binary" : "download_file");
      EXPECT_EQ(by_binary ? download_file_by_binary(app_, names_, window_, {given, {'f'}})
                          : fetch(server_.url("/f"), given),
                std::nullopt);
      EXPECT_EQ(files().count(saved), 1u);
    }
    EXPECT_EQ(files().size(), std::size(cases));
    // Empties the directory so that the second command meets the same free names. names_ lives on
    // between the passes, so names used before must become available again once their files are
    // gone.
    for (const auto& [name, content] : files()) fs::remove(home_.download_dir() / name);
  }
}

// A Downloads directory that cannot be written: a read-only mount, or a path
// under a regular file.
class UnwritableDownloadsTest : public DownloadTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    fs::path dir = home_.path() / "unwritable";
    if (GetParam()) {
      fs::create_directories(dir);
      // Mounting needs privileges that a test run may lack; the case is then skipped rather than
      // failed.
      if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs: " << std::strerror(errno);
      }
      // Set only after the mount succeeded, so TearDown, which also runs after a skip, unmounts
      // nothing that was never mounted.
      mounted_ = dir;
      reason_ = "Read-only file system";
    } else {
      std::ofstream(home_.path() / "plain") << "a regular file";
      // A path that goes on below a regular file can't be created by anyone, so this variant needs
      // no privileges.
      dir = home_.path() / "plain" / "Downloads";
      reason_ = "Not a directory";
    }
    // Replaces the writable directory that the fixture's constructor had set.
    app_.downloads = dir;
  }
  void TearDown() override {
    if (mounted_) ::umount(mounted_->c_str());
  }

  std::optional<fs::path> mounted_;
  std::string reason_;
};

TEST_P(UnwritableDownloadsTest, BothCommandsFail) {
  server_.route("/a.txt", {.body = "text"});
  auto fetched = fetch(server_.url("/a.txt"), "a.txt");
  auto written = download_file_by_binary(app_, names_, window_, {"b.bin", {1, 2, 3}});
  // Both commands must give the same text, made of the directory and the system's reason, so a
  // page can treat them alike.
  for (const auto& reply : {fetched, written}) {
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "Cannot create a file in " + app_.downloads->string() + ": " + reason_);
  }
  EXPECT_EQ(notices(), (std::vector<std::string>{kStarted, kFailed, kStarted, kFailed}));
}

// Bool() runs the test for false, the path under a file, and for true, the read-only mount.
INSTANTIATE_TEST_SUITE_P(ReadOnlyMountOrPathUnderAFile, UnwritableDownloadsTest, ::testing::Bool());

}  // namespace
}  // namespace hv::test
