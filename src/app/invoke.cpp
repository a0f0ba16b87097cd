#include "app/invoke.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "app/download_target.h"
#include "app/notice.h"
#include "app/payload.h"
#include "app/window.h"
#include "base/utf8.h"
#include "services/pending_file.h"

namespace hv {
namespace {

constexpr std::string_view kDownloadFile = "download_file";
constexpr std::string_view kDownloadFileByBinary = "download_file_by_binary";

// A download_file's file, created when the first piece of the body arrives
// (or when an empty body has ended): a download waiting for a connection
// holds no descriptor.
class BodyFile {
 public:
  explicit BodyFile(std::filesystem::path dir) : dir_(std::move(dir)) {}

  Result<PendingFile*> file() {
    if (!file_) {
      auto created = PendingFile::create(dir_);
      if (!created) return created.error();
      file_.emplace(std::move(created.value()));
    }
    return &*file_;
  }

  Result<void> write(std::string_view piece) {
    auto opened = file();
    if (!opened) return opened.error();
    return opened.value()->write(piece);
  }

  void discard() noexcept { file_.reset(); }

 private:
  std::filesystem::path dir_;
  std::optional<PendingFile> file_;
};

// The end of a download_file whose transfer has ended.
void finish_download(const std::shared_ptr<shell::Window>& window, BodyFile& body, const std::string& path,
                     const Result<long>& status, const CommandDone& done) {
  if (!status) {
    // Gone before the page hears of it.
    body.discard();
    notify_download(window, NoticeKind::Failed);
    return done(status.error().message);
  }
  auto file = body.file();
  auto saved = file ? commit_download(*file.value(), path) : Result<std::string>(file.error());
  body.discard();
  if (!saved) {
    notify_download(window, NoticeKind::Failed);
    return done(saved.error().message);
  }
  notify_download(window, NoticeKind::Saved);
  done(std::nullopt);
}

void run_call(shell::App& app, const Services& services, shell::CommandCall call) {
  // Calls still queued at quit are answered without their work: the page is
  // going, and quitting must not wait for thousands of saves.
  if (services.tasks.stopping()) return call.reply("cancelled: the program is quitting");
  if (call.name == kDownloadFile) {
    auto params = decode_download_file_args(call.name, call.args);
    if (!params) return call.reply(params.error().message);
    download_file(app, services, std::move(params.value()), std::move(call.reply));
    return;
  }
  auto params = decode_binary_download_args(call.name, call.args);
  if (!params) return call.reply(params.error().message);
  // The JSON text of a large file is no longer needed once it is decoded.
  std::string().swap(call.args);
  call.reply(download_file_by_binary(app, std::move(params.value())));
}

}  // namespace

void download_file(shell::App& app, const Services& services, DownloadFileParams params, CommandDone done) {
  auto window = app.find_window(kMainWindowLabel);
  notify_download(window, NoticeKind::Started);
  auto fail = [&](const Error& error) {
    notify_download(window, NoticeKind::Failed);
    done(error.message);
  };

  auto destination = choose_download_target(app, params.filename);
  if (!destination) return fail(destination.error());

  // The body goes to disk as it arrives, and the file is named as soon as it
  // is complete, on the network thread: a finished download waiting for a
  // busy worker would keep its descriptor open while others start.
  auto body = std::make_shared<BodyFile>(destination->dir);
  services.http.get(
      params.url, [body](std::string_view piece) { return body->write(piece); },
      [window, body, path = std::move(destination->path), done = std::move(done)](Result<long> status) {
        finish_download(window, *body, path, status, done);
      });
}

std::optional<std::string> download_file_by_binary(shell::App& app, BinaryDownloadParams params) {
  auto window = app.find_window(kMainWindowLabel);
  notify_download(window, NoticeKind::Started);
  auto saved = [&]() -> Result<std::string> {
    auto destination = choose_download_target(app, params.filename);
    if (!destination) return destination.error();
    auto file = PendingFile::create(destination->dir);
    if (!file) return file.error();
    const auto* bytes = reinterpret_cast<const char*>(params.binary.data());
    if (auto written = file->write(std::string_view(bytes, params.binary.size())); !written) {
      return written.error();
    }
    return commit_download(*file, std::move(destination->path));
  }();
  if (!saved) {
    notify_download(window, NoticeKind::Failed);
    return saved.error().message;
  }
  notify_download(window, NoticeKind::Saved);
  return std::nullopt;
}

std::function<void(shell::App&, shell::CommandCall)> make_command_handler(Services services) {
  return [services](shell::App& app, shell::CommandCall call) {
    if (call.name != kDownloadFile && call.name != kDownloadFileByBinary) {
      call.reply("command " + abbreviate(call.name) + " not found");
      return;
    }
    services.tasks.spawn(
        [&app, services, call = std::move(call)]() mutable { run_call(app, services, std::move(call)); });
  };
}

}  // namespace hv
