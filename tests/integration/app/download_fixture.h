#pragma once

// The fixture of the download tests: a temporary home with its Downloads
// directory, a fake application with the main window, and a loopback server.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/invoke.h"
#include "services/http/curl_client.h"
#include "support/fake_app.h"
#include "support/http_server.h"
#include "support/temp_home.h"

namespace hv::test {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Reply = std::optional<std::string>;

inline const std::string kStarted = "lumoToast(\"Start downloading~\");";
inline const std::string kSaved = "lumoToast(\"Download successful, saved to download directory~\");";
inline const std::string kFailed = "lumoToast(\"Download failed, please check your network connection~\");";
inline const std::string kCancelled = "lumoToast(\"Download cancelled~\");";
inline const std::string kDiskFull = "lumoToast(\"Download failed, the disk is full~\");";
inline const std::vector<std::string> kSucceeded = {kStarted, kSaved};
inline const std::vector<std::string> kNotSaved = {kStarted, kFailed};

// Hangs become failures: a download that never ends fails its test.
inline constexpr auto kPatience = std::chrono::seconds(60);

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    setenv("LANG", "en_US.UTF-8", 1);
    fs::create_directories(home_.download_dir());
    app_.downloads = home_.download_dir();
  }

  // Sends one command-bridge call to the command handler, from the main
  // window unless the call names another; returns at once.
  void handle_command(FakeApp& app, shell::CommandCall call) {
    if (!call.window) call.window = window_;
    command_handler_(app, std::move(call));
  }

  // Runs download_file for the main window to its end and returns its reply.
  Reply fetch(const std::string& url, const std::string& filename) {
    return fetch_for(window_, url, filename);
  }

  // Runs download_file for `window` to its end and returns its reply.
  Reply fetch_for(std::shared_ptr<shell::Window> window, const std::string& url,
                  const std::string& filename) {
    auto reply = std::make_shared<std::promise<Reply>>();
    auto replied = reply->get_future();
    download_file(app_, services_, std::move(window), {url, filename},
                  [reply](Reply error) { reply->set_value(std::move(error)); });
    if (replied.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "download of " << url << " did not end";
      return "(no reply)";
    }
    return replied.get();
  }

  // Sends one command-bridge call through the command handler, from `from`
  // (the main window when none); returns its reply.
  Reply call(const std::string& name, const std::string& args, std::shared_ptr<FakeWindow> from = nullptr) {
    auto reply = std::make_shared<std::promise<Reply>>();
    auto replied = reply->get_future();
    handle_command(app_, {name, args, [reply](Reply error) { reply->set_value(std::move(error)); }, from});
    if (replied.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "call of " << name << " was never answered";
      return "(no reply)";
    }
    return replied.get();
  }

  // Every entry of the Downloads directory, hidden ones included, with content.
  Files files() const {
    Files found;
    for (const auto& entry : fs::directory_iterator(home_.download_dir())) {
      std::ostringstream content;
      content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      found[entry.path().filename().string()] = content.str();
    }
    return found;
  }

  std::vector<std::string> notices() const { return window_->scripts(); }

  TempHome home_;
  FakeApp app_;
  std::shared_ptr<FakeWindow> window_ = app_.add_window("lumo");
  HttpServer server_;
  // Declared after the application, so that they end first: every task has
  // run before the application goes. The names outlive the downloads that hold them.
  NameMemo names_;
  runtime::TaskPool tasks_{2};
  http::CurlClient http_;
  Services services_{http_, tasks_, names_};
  std::function<void(shell::App&, shell::CommandCall)> command_handler_ = make_command_handler(services_);
};

}  // namespace hv::test
