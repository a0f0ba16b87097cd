// The program's HTTP client loading its libcurl engine from the module the
// build made, against a real HTTP server on 127.0.0.1. This test program
// links no libcurl, so that what the module brings is seen arriving. Each
// case runs in a process of its own (as ctest runs them).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/invoke.h"
#include "app/naming.h"
#include "services/http/module_client.h"
#include "services/task_pool.h"
#include "support/fake_app.h"
#include "support/http_server.h"
#include "support/temp_home.h"

namespace hv::test {
namespace {

namespace fs = std::filesystem;

// The limit for one request or reply, so that one that never ends fails its test instead of
// hanging it.
constexpr auto kPatience = std::chrono::seconds(60);
// The build passes in the folder and the file name of the module, so the tests load the very one
// it made.
const fs::path kModules = HARBOVANE_HTTP_MODULES;
const std::string kModuleFile = HARBOVANE_HTTP_MODULE_FILE;

// Whether the library of that file or soname is in this process.
bool loaded(const std::string& library) {
  // RTLD_NOLOAD returns a handle only for a library that is already in the process and loads
  // nothing itself. Such a handle still counts as a reference, so it is closed again, or the check
  // would keep the library loaded.
  void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// `status` holds the HTTP status or the error that ended the request. `body` has what arrived.
struct Fetched {
  Result<long> status;
  std::string body;
};

// Turns the client's callbacks into a blocking call. Both callbacks share ownership of what they
// write to, since after a timeout they may still run when this function has returned.
Fetched fetch(http::Client& client, const std::string& url) {
  auto body = std::make_shared<std::string>();
  auto ended = std::make_shared<std::promise<Result<long>>>();
  auto outcome = ended->get_future();
  client.get(
      url,
      [body](std::string_view piece) -> Result<void> {
        // The piece is only a view, so its characters are copied at once. The empty result reports
        // no error.
        body->append(piece);
        return {};
      },
      [ended](Result<long> status) { ended->set_value(std::move(status)); });
  if (outcome.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the request for " << url << " did not end";
    // The body is left out here, because a request that has not ended may still be appending to
    // it.
    return {Error{"(did not end)"}, {}};
  }
  // Braces evaluate from left to right: the status is taken first, and the body is read after the
  // request has ended.
  return {outcome.get(), *body};
}

// Gives a text for a success too, so a check for an error message fails with the status in its
// output instead of asking a successful result for its error.
std::string failure(const Fetched& fetched) {
  return fetched.status ? "(succeeded with " + std::to_string(fetched.status.value()) + ")"
                        : fetched.status.error().message;
}

class HttpModuleTest : public ::testing::Test {
 protected:
  // An empty folder of the test's own.
  fs::path folder(const std::string& name) {
    // An existing folder is no error here, so asking twice for one name gives the same folder.
    const auto made = home_.path() / name;
    fs::create_directories(made);
    return made;
  }

  TempHome home_;
  HttpServer server_;
};

// Needs a process in which nothing has loaded the engine yet. After another test that made a
// request, the first assertion could fail.
TEST_F(HttpModuleTest, TheFirstRequestLoadsTheEngineFromTheFirstFolderHoldingItAndGets) {
  ASSERT_FALSE(loaded("libcurl.so.4")) << "libcurl is in the process before any request";
  server_.route("/report.txt", {.body = "the report"});
  server_.route("/again.txt", {.status = 404, .body = "not here"});
  // The folder before the module's has no such file and must be passed over without an error.
  http::ModuleClient client({folder("empty"), kModules, folder("later")});
  // Creating the client must not load the module. Only the request below does.
  EXPECT_FALSE(loaded((kModules / kModuleFile).string())) << "loaded before the first request";

  const auto first = fetch(client, server_.url("/report.txt"));
  ASSERT_TRUE(first.status) << failure(first);
  EXPECT_EQ(first.status.value(), 200);
  EXPECT_EQ(first.body, "the report");
  EXPECT_TRUE(loaded((kModules / kModuleFile).string()));
  EXPECT_TRUE(loaded("libcurl.so.4"));

  // A 404 is still an answer: it arrives as a status with its body. The error side of the result
  // is for requests that got none.
  const auto second = fetch(client, server_.url("/again.txt"));
  ASSERT_TRUE(second.status) << failure(second);
  EXPECT_EQ(second.status.value(), 404);
  EXPECT_EQ(second.body, "not here");
  EXPECT_EQ(server_.requests("/report.txt"), 1);

  // The engine is loaded and the server still runs, so the failure that follows comes from the
  // stop alone.
  client.stop();
  const auto stopped = fetch(client, server_.url("/report.txt"));
  EXPECT_NE(failure(stopped).find("the HTTP client stopped"), std::string::npos) << failure(stopped);
}

// A module missing, or a file in its place that is not it, fails every
// request with what was looked for, where and why; the log says it once.
TEST_F(HttpModuleTest, AModuleThatCannotBeLoadedFailsEveryRequestSayingWhy) {
  // 4096 times the letter x has the right file name but is no library, so the dynamic loader
  // itself refuses it.
  const auto garbage = folder("garbage");
  std::ofstream(garbage / kModuleFile) << std::string(4096, 'x');
  // This one is a real library and loads. It fails one step later, when the entry point is looked
  // up, hence the "undefined symbol" expected below.
  const auto foreign = folder("foreign");
  fs::copy_file(HARBOVANE_FOREIGN_MODULE, foreign / kModuleFile);
  // The first folder exists and is empty, the second is never created. Both count as not holding
  // the module, and the error must name both.
  const auto missing_a = folder("missing-a"), missing_b = home_.path() / "missing-b";
  struct Case {
    std::vector<fs::path> folders;
    std::vector<std::string> said;  // parts of the error
  };
  // In the second case the search passes the empty folder and ends at the file that does not load,
  // so the error is about that file and not about a module found nowhere.
  const Case cases[] = {
      {{missing_a, missing_b},
       {kModuleFile, "in none of the folders", missing_a.string(), missing_b.string()}},
      {{missing_a, garbage}, {"cannot load", (garbage / kModuleFile).string(), "invalid ELF header"}},
      {{foreign},
       {(foreign / kModuleFile).string(), "is not this program's HTTP module", "undefined symbol"}},
  };
  server_.route("/report.txt", {.body = "the report"});
  for (const auto& test : cases) {
    // The last folder differs in each case, so it tells which one failed.
    SCOPED_TRACE(test.folders.back().string());
    // A client for each case, so that no failure remembered from the case before can answer.
    http::ModuleClient client(test.folders);
    ::testing::internal::CaptureStderr();
    const auto first = fetch(client, server_.url("/report.txt"));
    // The second request must fail with the same text and, as the log shows below, without a
    // second log entry.
    const auto second = fetch(client, server_.url("/report.txt"));
    const auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(first.status);
    EXPECT_EQ(failure(second), failure(first));
    for (const auto& part : test.said)
      EXPECT_NE(failure(first).find(part), std::string::npos) << failure(first);
    // The first and the last place of the message are the same when it stands there once, but also
    // when it is missing and both searches find nothing. The next check rules that out.
    EXPECT_EQ(log.find(failure(first)), log.rfind(failure(first))) << log;
    EXPECT_NE(log.find(failure(first)), std::string::npos) << log;
  }
  // None of the six requests reached the server: without an engine they end before a connection is
  // made.
  EXPECT_EQ(server_.requests("/report.txt"), 0);
  EXPECT_FALSE(loaded("libcurl.so.4"));
}

// A request after the stop is refused before the module is looked for, even though its folder is
// the right one.
TEST_F(HttpModuleTest, StoppingBeforeAnyRequestLoadsNothing) {
  http::ModuleClient client({kModules});
  client.stop();
  server_.route("/report.txt", {.body = "the report"});
  const auto after = fetch(client, server_.url("/report.txt"));
  EXPECT_NE(failure(after).find("the HTTP client stopped"), std::string::npos) << failure(after);
  EXPECT_FALSE(loaded((kModules / kModuleFile).string()));
  EXPECT_FALSE(loaded("libcurl.so.4"));
  EXPECT_EQ(server_.requests("/report.txt"), 0);
}

// The download command shows the failure as it shows any: the failure
// notice in the window and the error in the page's reply.
TEST_F(HttpModuleTest, ADownloadWithoutTheModuleFailsAsDownloadsFail) {
  // The notices expected below are in English, so the language is set before the app is created.
  setenv("LANG", "en_US.UTF-8", 1);
  FakeApp app;
  fs::create_directories(home_.download_dir());
  app.downloads = home_.download_dir();
  auto window = app.add_window("lumo");
  // The only folder is empty, so the download fails for want of the module while the server has
  // the file ready.
  http::ModuleClient client({folder("empty")});
  NameMemo names;
  runtime::TaskPool tasks(2);
  server_.route("/report.pdf", {.body = "%PDF-1.7"});
  auto replied = std::make_shared<std::promise<std::optional<std::string>>>();
  auto reply = replied->get_future();
  download_file(app, Services{client, tasks, names}, window, {server_.url("/report.pdf"), "report.pdf"},
                [replied](std::optional<std::string> error) { replied->set_value(std::move(error)); });
  ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready);
  const auto error = reply.get();
  ASSERT_TRUE(error.has_value());
  // The page's reply names the module's file, while the window shows only the general notice about
  // the connection.
  EXPECT_NE(error->find(kModuleFile), std::string::npos) << *error;
  EXPECT_EQ(
      window->scripts(),
      (std::vector<std::string>{"lumoToast(\"Start downloading~\");",
                                "lumoToast(\"Download failed, please check your network connection~\");"}));
  // The failed download leaves no empty or partly written file behind.
  EXPECT_TRUE(fs::is_empty(home_.download_dir()));
}

}  // namespace
}  // namespace hv::test
