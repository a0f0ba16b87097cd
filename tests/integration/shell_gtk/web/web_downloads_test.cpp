// Downloads that the web view starts by itself land in the Downloads
// directory like the commands' downloads: free names, nothing left behind on
// failure, the same notices.

#include "shell_gtk/web/web_downloads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/notice.h"
#include "app/web_download.h"
#include "shell_gtk/gobject_ptr.h"
#include "support/fake_app.h"
#include "support/http_server.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace hv::shell::gtk {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Directory iteration has no defined order, so the names are sorted before tests compare them with
// a fixed list. "report-1.txt" comes before "report.txt" because '-' sorts below '.'. A missing
// directory throws, which fails the test.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// The size is asked for first and the buffer read in one go. A missing file makes file_size throw,
// so callers check that the file exists where they want a readable failure.
std::string read(const fs::path& path) {
  std::string data(fs::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(data.data(), static_cast<std::streamsize>(data.size()));
  return data;
}

// Builds the whole script text a notice is expected to arrive as, so the tests compare scripts
// exactly. The message goes between the quotes as it is, without escaping.
std::string toast(NoticeKind kind) { return "lumoToast(\"" + get_download_message(kind) + "\");"; }

// A test points a view at a route of server_. The download that follows reaches downloads_ through
// context_, which asks the first callback for the view's window and the second for the object that
// stores the data. Results are then read from the fake windows' scripts and transfers and from the
// directory in home_. Members are built in the order of their declaration and destroyed in
// reverse, so the views go before downloads_, and both go before the context they were made with.
class WebDownloadsTest : public testing::Test {
 protected:
  // GTK has to be initialised before the constructor makes web views, and this runs ahead of the
  // suite's first fixture.
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  // The default lets TEST_F build the fixture without arguments, while a derived fixture can pass
  // a shorter limit.
  explicit WebDownloadsTest(std::chrono::milliseconds stall_limit = WebDownloads::kStallLimit)
      : context_(webkit_web_context_new_ephemeral()),
        downloads_(
            context_.get(), app_,
            [this](WebKitWebView* view) -> std::shared_ptr<Window> {
              // Both views are declared after downloads_ and do not exist yet when this callback
              // is handed over. It reads them at the time of a call, so it must not run before the
              // constructor is through. A view that is neither of the two has no window.
              if (view == view_.get()) return window_;
              if (view == other_view_.get()) return other_window_;
              return nullptr;
            },
            [this](shell::App& app, std::shared_ptr<Window> window) {
              // Goes through the member on each call instead of copying it, so a test can replace
              // handler_ after the fixture is built.
              return handler_(app, std::move(window));
            },
            stall_limit),
        view_(new_view(context_.get())),
        other_view_(new_view(context_.get())) {
    // Made up front because files_in throws on a missing directory, also in tests where nothing is
    // saved.
    fs::create_directories(home_.download_dir());
    app_.downloads = home_.download_dir();
    server_.route("/report", {.body = "quarterly figures",
                              .headers = {{"Content-Type", "text/plain"},
                                          {"Content-Disposition", "attachment; filename=\"report.txt\""}}});
    // 64 pieces of 1 KiB with a cut-off ending, so the failure comes from the connection and not
    // from an error status.
    server_.route("/cut", {.body = std::string(64 * 1024, 'x'),
                           .headers = {{"Content-Type", "application/octet-stream"},
                                       {"Content-Disposition", "attachment; filename=\"cut.bin\""}},
                           .ending = test::Response::Ending::CutOff,
                           .piece_size = 1024});
    // 64 MiB in pieces of 16 KiB makes 4096 pieces. With 50 ms for each, the whole takes over
    // three minutes, so tests can look at the download and stop it while it runs.
    server_.route("/trickle", {.headers = {{"Content-Type", "application/octet-stream"},
                                           {"Content-Disposition", "attachment; filename=\"trickle.bin\""}},
                               .generated_size = kTrickleSize,
                               .piece_size = 16 * 1024,
                               .pause = std::chrono::milliseconds(50)});
  }
  static constexpr std::uint64_t kTrickleSize = 64ull * 1024 * 1024;

  // A new widget carries a floating reference. Sinking it gives a full one for the pointer to
  // hold. The function is static because the constructor's initializers use it while the fixture
  // is still being built.
  static GObjectPtr<WebKitWebView> new_view(WebKitWebContext* context) {
    return GObjectPtr<WebKitWebView>(
        WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context))));
  }

  // Starts loading `path`, which becomes a download.
  void start(const std::string& path) { webkit_web_view_load_uri(view_.get(), server_.url(path).c_str()); }

  // Waits until the window lists a transfer that has received some bytes.
  std::shared_ptr<test::FakeTransfer> running_transfer() {
    // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded here
    // and the result may be null. The newest transfer is the one looked at.
    EXPECT_TRUE(test::run_main_loop_until(
        [&] { return !window_->transfers().empty() && window_->transfers().back()->received > 0; }));
    return window_->transfers().empty() ? nullptr : window_->transfers().back();
  }

  // Waits until `count` toasts were shown.
  void wait_for_notices(std::size_t count) {
    // The wait's own result is dropped because the next line covers both cases: too few notices
    // after a timeout, or more than expected.
    test::run_main_loop_until([&] { return window_->scripts().size() >= count; });
    ASSERT_EQ(window_->scripts().size(), count);
  }

  // Opens `path` in the view and waits until `notices` toasts were shown.
  void download(const std::string& path, std::size_t notices) {
    // The window keeps its scripts for the whole test, so `notices` is a running total: a second
    // successful download waits for 4, not 2.
    webkit_web_view_load_uri(view_.get(), server_.url(path).c_str());
    test::run_main_loop_until([&] { return window_->scripts().size() >= notices; });
    ASSERT_EQ(window_->scripts().size(), notices);
  }

  // Declared first so that the directory outlives the members that may still use files in it.
  test::TempHome home_;
  // What takes the view's downloads: the program's own unless a test says otherwise.
  WebDownloadHandler handler_ = [this](shell::App& app, std::shared_ptr<Window> window) {
    // Passing the same names_ for each download lets the handler see names taken earlier in the
    // test.
    return save_web_download(app, names_, std::move(window));
  };
  test::HttpServer server_;
  test::FakeApp app_;
  NameMemo names_;
  std::shared_ptr<test::FakeWindow> window_ = app_.add_window("lumo");
  // A window a page opened: the main window's role, a view of its own.
  std::shared_ptr<test::FakeWindow> other_window_ = std::make_shared<test::FakeWindow>("lumo");
  // The initializers of downloads_ and the views call context_.get(), so the context has to stay
  // declared ahead of them.
  GObjectPtr<WebKitWebContext> context_;
  WebDownloads downloads_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitWebView> other_view_;
};

// Both windows are named "lumo", so the name cannot tell them apart. The view the download came
// from has to decide, and the main window must see neither a notice nor a transfer.
TEST_F(WebDownloadsTest, ADownloadIsAnsweredByTheWindowOfItsView) {
  webkit_web_view_load_uri(other_view_.get(), server_.url("/report").c_str());
  test::run_main_loop_until([&] { return other_window_->scripts().size() >= 2; });
  EXPECT_THAT(other_window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Saved)));
  EXPECT_EQ(other_window_->transfers().size(), 1u);
  EXPECT_THAT(window_->scripts(), testing::IsEmpty());
  EXPECT_THAT(window_->transfers(), testing::IsEmpty());
  EXPECT_THAT(files_in(home_.download_dir()), ElementsAre("report.txt"));
}

// The same route is fetched twice. The second file gets its number before the extension, and the
// first one stays in place.
TEST_F(WebDownloadsTest, AttachmentsAreSavedUnderFreeNamesWithNotices) {
  download("/report", 2);
  download("/report", 4);
  EXPECT_THAT(files_in(home_.download_dir()), ElementsAre("report-1.txt", "report.txt"));
  EXPECT_EQ(read(home_.download_dir() / "report-1.txt"), "quarterly figures");
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Saved),
                                              toast(NoticeKind::Started), toast(NoticeKind::Saved)));
}

// The names a server suggests are cleaned like the commands' names (the web
// view itself already replaces control characters and reordering marks).
TEST_F(WebDownloadsTest, SuggestedNamesAreCleanedAndShortened) {
  // 251 letters and the four of ".txt" make 255 bytes, the usual limit for one file name on Linux.
  const std::string longest = std::string(251, 'l') + ".txt";
  // The cases share one directory and depend on their order. The 300-letter stem is cut to 251 so
  // that ".pdf" still fits in 255. The last case repeats the name before it, and "-1" needs two
  // bytes, so the stem shrinks to 249: 249 + 2 + 4 = 255.
  const struct {
    std::string encoded;  // the Content-Disposition filename*, percent-encoded UTF-8
    std::string saved;
  } cases[] = {
      {".bash_profile", "bash_profile"},
      {".pam_environment", "pam_environment"},
      {"a%0Ab", "a_b"},
      {"invoice%E2%80%AEtxt.exe", "invoice_txt.exe"},
      {std::string(300, 's') + ".pdf", std::string(251, 's') + ".pdf"},
      {longest, longest},
      {longest, std::string(249, 'l') + "-1.txt"},
  };
  std::size_t notices = 0;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.encoded);
    // The same path is routed again for each case, so the new answer has to replace the previous
    // one.
    server_.route("/named",
                  {.body = "named",
                   .headers = {{"Content-Type", "application/octet-stream"},
                               {"Content-Disposition", "attachment; filename*=UTF-8''" + test.encoded}}});
    notices += 2;
    download("/named", notices);
    EXPECT_TRUE(fs::exists(home_.download_dir() / test.saved))
        << testing::PrintToString(files_in(home_.download_dir()));
  }
  // One file for each case: no two cases ended in the same file and no partial file stayed behind.
  EXPECT_EQ(files_in(home_.download_dir()).size(), std::size(cases));
}

// A data: address saved on its own (the context menu's Save Link) has no
// name but its text: it is called after its type instead.
TEST_F(WebDownloadsTest, ADataAddressWithoutANameIsSavedUnderItsTypesName) {
  // The extension follows the declared type and not the content, which is the same text in each
  // case. A type without a known extension leaves the bare name.
  const struct {
    std::string uri;
    std::string saved;
  } cases[] = {
      {"data:text/plain;base64,aGVsbG8=", "download.txt"},
      {"data:image/png;base64,aGVsbG8=", "download.png"},
      {"data:application/x-unknown,hello", "download"},
  };
  std::size_t notices = 0;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.uri);
    // Asks for a download directly, since loading a text or image address would show it in the
    // view. The returned reference is held until the end of the round.
    GObjectPtr<WebKitDownload> started(webkit_web_view_download_uri(view_.get(), test.uri.c_str()));
    notices += 2;
    wait_for_notices(notices);
    // Stops here when the file is missing, because read would throw and hide the directory
    // listing.
    ASSERT_TRUE(fs::exists(home_.download_dir() / test.saved))
        << testing::PrintToString(files_in(home_.download_dir()));
    EXPECT_EQ(read(home_.download_dir() / test.saved), "hello");
  }
  EXPECT_EQ(files_in(home_.download_dir()).size(), std::size(cases));
}

// The start notice has already been shown when the body breaks off, so the failure follows it as a
// second notice, and the partial file must be gone by then.
TEST_F(WebDownloadsTest, ACutOffBodyFailsAndLeavesNothing) {
  download("/cut", 2);
  EXPECT_THAT(files_in(home_.download_dir()), testing::IsEmpty());
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Failed)));
}

// With no directory set, the start is still announced before the failure. The listing looks at the
// directory the fixture made, to show that nothing fell back to it.
TEST_F(WebDownloadsTest, NoDownloadsDirectoryFailsWithANotice) {
  app_.downloads.reset();
  download("/report", 2);
  EXPECT_THAT(files_in(home_.download_dir()), testing::IsEmpty());
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Failed)));
}

TEST_F(WebDownloadsTest, TheStartNoticeComesLongBeforeTheData) {
  start("/trickle");
  wait_for_notices(1);
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started)));
  // A sixteenth is 4 MiB, or 256 pieces of 16 KiB. At 50 ms each that is more than ten seconds of
  // sending, so the bound leaves room for a slow machine and still shows that the notice did not
  // wait for the body.
  EXPECT_LT(running_transfer()->received, kTrickleSize / 16);
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started)));
}

TEST_F(WebDownloadsTest, ProgressIsListedInTheWindowAndCancelLeavesNothing) {
  start("/trickle");
  // The shared pointer keeps the fake transfer alive, so its `ended` flag can still be read after
  // the download is over.
  auto transfer = running_transfer();
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->name, "trickle.bin");
  EXPECT_EQ(transfer->total, kTrickleSize);
  transfer->cancel();
  wait_for_notices(2);
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Cancelled)));
  EXPECT_TRUE(transfer->ended);
  // The file may disappear after the notice, so this waits for it. The message is evaluated only
  // on failure, when there should be a name for front() to return.
  EXPECT_TRUE(test::run_main_loop_until([&] { return files_in(home_.download_dir()).empty(); }))
      << files_in(home_.download_dir()).front();
}

// A handler's object that keeps the download's Cancel where the test can
// reach it after the object is gone.
class KeepingCancel : public WebDownload {
 public:
  // `cancel` and `log` are kept as references to the test's own variables, which have to outlive
  // this object.
  KeepingCancel(std::function<void()>& cancel, std::string path, std::vector<std::string>& log)
      : cancel_(cancel), path_(std::move(path)), log_(log) {}
  // Moves the callback out to the test's variable, where it survives this object. The parameter
  // hides nothing of cancel_, which is the reference.
  void started(std::function<void()> cancel) override { cancel_ = std::move(cancel); }
  // Ignores the suggested name, so the test knows the path beforehand.
  Result<std::string> destination(std::string_view) override { return path_; }
  Result<void> received(std::uint64_t, std::optional<std::uint64_t>) override { return {}; }
  void finished() override { log_.push_back("finished"); }
  void failed(const std::string& why) override { log_.push_back("failed: " + why); }

 private:
  std::function<void()>& cancel_;
  std::string path_;
  std::vector<std::string>& log_;
};

TEST_F(WebDownloadsTest, ACancelAfterWebKitLetTheDownloadGoDoesNothing) {
  std::function<void()> cancel;
  std::vector<std::string> log;
  handler_ = [&](shell::App&, std::shared_ptr<Window>) {
    return std::make_unique<KeepingCancel>(cancel, (home_.download_dir() / "kept.txt").string(), log);
  };
  // Holds the address of WebKit's download object while it lives. The weak pointer set below turns
  // it back to null when the object goes, which is how the test learns of that.
  gpointer webkit_download = nullptr;
  // A signal handler has to be a plain function pointer. The plus sign converts the lambda to one,
  // which works because it captures nothing; the variable to fill comes in as user data.
  auto started = +[](WebKitWebContext*, WebKitDownload* download, gpointer seen) {
    *static_cast<gpointer*>(seen) = download;
    g_object_add_weak_pointer(G_OBJECT(download), static_cast<gpointer*>(seen));
  };
  const gulong watching =
      g_signal_connect(context_.get(), "download-started", G_CALLBACK(started), &webkit_download);
  start("/report");
  ASSERT_TRUE(test::run_main_loop_until([&] { return !log.empty(); }));
  // The handler writes to a local variable, so it is disconnected before a later signal could
  // reach it.
  g_signal_handler_disconnect(context_.get(), watching);
  // The end of the download and the end of its object are separate moments. Cancelling before this
  // point would test a finished download that still exists, which is a different case.
  ASSERT_TRUE(test::run_main_loop_until([&] { return webkit_download == nullptr; }));
  ASSERT_TRUE(cancel);
  cancel();
  // A cancel that still had an effect would add a "failed: " entry or remove the file read below.
  EXPECT_THAT(log, ElementsAre("finished"));
  EXPECT_EQ(read(home_.download_dir() / "kept.txt"), "quarterly figures");
}

TEST_F(WebDownloadsTest, QuittingCancelsWhatRunsAndLeavesNothing) {
  start("/trickle");
  ASSERT_TRUE(running_transfer());
  // No main loop runs between this call and the checks, so the notice and the removal of the file
  // have to happen inside cancel_all itself. The notice is Failed and not Cancelled, as the user
  // did not ask for this.
  downloads_.cancel_all("the program is quitting");
  // Nothing is left at once, before WebKit hears of the cancel.
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Failed)));
  EXPECT_THAT(files_in(home_.download_dir()), testing::IsEmpty());
}

// Cuts the stall limit to 1.5 seconds so that the tests can wait it out.
class StallingWebDownloadsTest : public WebDownloadsTest {
 protected:
  StallingWebDownloadsTest() : WebDownloadsTest(std::chrono::milliseconds(1500)) {}
};

TEST_F(StallingWebDownloadsTest, ADownloadThatReceivesNothingIsGivenUp) {
  // The pause of 4 seconds is well over the limit of 1.5, so the download has to be given up
  // between two pieces, long before the server sends the rest.
  server_.route("/stalls", {.body = std::string(4096, 's'),
                            .headers = {{"Content-Type", "application/octet-stream"},
                                        {"Content-Disposition", "attachment; filename=\"stalls.bin\""}},
                            .piece_size = 1024,
                            .pause = std::chrono::milliseconds(4000)});
  start("/stalls");
  wait_for_notices(2);
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Failed)));
  EXPECT_THAT(files_in(home_.download_dir()), testing::IsEmpty());
}

TEST_F(StallingWebDownloadsTest, ATrickleIsNoStall) {
  // Four pieces of 10 bytes, a second apart, take about 3 seconds or more, at least twice the
  // limit. Each gap stays below 1.5 seconds, so the download passes only if arriving data restarts
  // the clock.
  server_.route("/slow", {.body = std::string(40, 's'),
                          .headers = {{"Content-Type", "application/octet-stream"},
                                      {"Content-Disposition", "attachment; filename=\"slow.bin\""}},
                          .piece_size = 10,
                          .pause = std::chrono::milliseconds(1000)});
  start("/slow");
  wait_for_notices(2);
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::Saved)));
  EXPECT_EQ(read(home_.download_dir() / "slow.bin"), std::string(40, 's'));
}

TEST_F(WebDownloadsTest, ADownloadStopsAtTheReserveOfASmallDiskAndFreesWhatItWrote) {
  const fs::path small = home_.path() / "small";
  fs::create_directories(small);
  // Mounting needs privileges that a test run may lack. The test is then skipped, since nothing
  // else here limits the disk to 16 MiB.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  }
  // Unmounts on each way out of the test, including a failed assertion. As a local it goes before
  // home_, so the temporary directory is removed without a mount in it. MNT_DETACH lets the
  // unmount succeed while a file there is still open.
  struct Unmount {
    const fs::path& dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{small};
  app_.downloads = small;
  // 1ull << 40 is 1 TiB, so the 16 MiB disk runs short first. That size is 256 pieces of 64 KiB,
  // about half a second at 2 ms each.
  server_.route("/endless", {.headers = {{"Content-Type", "application/octet-stream"},
                                         {"Content-Disposition", "attachment; filename=\"endless.bin\""}},
                             .generated_size = 1ull << 40,
                             .piece_size = 64 * 1024,
                             .pause = std::chrono::milliseconds(2)});
  start("/endless");
  wait_for_notices(2);
  EXPECT_THAT(window_->scripts(), ElementsAre(toast(NoticeKind::Started), toast(NoticeKind::DiskFull)));
  // The removal may follow the notice. The result is not checked here because the next line fails
  // with the names that are left.
  test::run_main_loop_until([&] { return files_in(small).empty(); });
  EXPECT_THAT(files_in(small), testing::IsEmpty());
}

}  // namespace
}  // namespace hv::shell::gtk
