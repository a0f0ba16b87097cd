#include "app/invoke.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "app/download_target.h"
#include "app/notice.h"
#include "app/payload.h"
#include "app/window.h"
#include "services/pending_file.h"

namespace hv {
namespace {

constexpr std::string_view kDownloadFile = "download_file";
constexpr std::string_view kDownloadFileByBinary = "download_file_by_binary";

// The end of a download_file whose transfer has ended.
void finish_download(const std::shared_ptr<shell::Window>& window, PendingFile& file, const std::string& path,
                     const Result<long>& status, const CommandDone& done) {
  if (!status) {
    // Gone before the page hears of it.
    file.discard();
    notify_download(window, NoticeKind::Failed);
    return done(status.error().message);
  }
  if (auto saved = commit_download(file, path); !saved) {
    notify_download(window, NoticeKind::Failed);
    return done(saved.error().message);
  }
  notify_download(window, NoticeKind::Saved);
  done(std::nullopt);
}

void run_call(shell::App& app, const Services& services, shell::CommandCall call) {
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
  auto created = PendingFile::create(destination->dir);
  if (!created) return fail(created.error());

  // The body goes to disk as it arrives, on the network thread; the end of
  // the download is file work again and goes back to the worker pool.
  auto file = std::make_shared<PendingFile>(std::move(created.value()));
  services.http.get(
      params.url, [file](std::string_view piece) { return file->write(piece); },
      [&tasks = services.tasks, window, file, path = std::move(destination->path),
       done = std::move(done)](Result<long> status) {
        tasks.spawn([window, file, path, status = std::move(status), done] {
          finish_download(window, *file, path, status, done);
        });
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
      call.reply("command " + call.name + " not found");
      return;
    }
    services.tasks.spawn(
        [&app, services, call = std::move(call)]() mutable { run_call(app, services, std::move(call)); });
  };
}

}  // namespace hv
