#include "app/invoke.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "app/download_target.h"
#include "app/notice.h"
#include "app/payload.h"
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

// A download_file while it runs: shared by the transfer on the network
// thread and the Cancel button on the main thread.
struct RunningDownload {
  RunningDownload(std::shared_ptr<shell::Window> for_window, NameMemo& memo, DownloadTarget target,
                  CommandDone on_done)
      : window(std::move(for_window)),
        names(memo),
        file(std::move(target.dir)),
        path(std::move(target.path)),
        hold(std::move(target.hold)),
        done(std::move(on_done)) {}

  std::shared_ptr<shell::Window> window;
  NameMemo& names;
  BodyFile file;
  std::string path;
  NameHold hold;
  CommandDone done;
  // Set before the transfer starts and dropped once it has ended.
  std::unique_ptr<shell::TransferIndicator> indicator;
  std::atomic<bool> cancelled{false};
};

// The request for `url` with the page's session: its user agent and the
// cookies its web view holds. Without a session the request carries neither.
http::Request session_request(std::string url, Result<shell::SiteSession> session) {
  http::Request request{.url = std::move(url)};
  if (!session) return request;
  request.user_agent = std::move(session->user_agent);
  request.cookies = std::move(session->cookies);
  return request;
}

// The end of a download_file whose transfer has ended.
void finish_download(RunningDownload& running, const Result<long>& status) {
  running.indicator.reset();
  // Let go once the file has its name, or is gone.
  const NameHold held = std::move(running.hold);
  auto fail = [&](const Error& error) {
    // Gone before the page hears of it.
    running.file.discard();
    notify_download(running.window, failure_notice(error, running.cancelled));
    running.done(error.message);
  };
  if (!status) return fail(status.error());
  auto file = running.file.file();
  auto saved =
      file ? commit_download(*file.value(), running.names, running.path) : Result<std::string>(file.error());
  running.file.discard();
  if (!saved) return fail(saved.error());
  notify_download(running.window, NoticeKind::Saved);
  running.done(std::nullopt);
}

// Lists the download in the window and starts its transfer. The body goes to
// disk as it arrives, and the file is named as soon as it is complete, on the
// network thread: a finished download waiting for a busy worker would keep
// its descriptor open while others start.
void start_transfer(const Services& services, const std::shared_ptr<RunningDownload>& running,
                    http::Request request) {
  if (running->window) {
    running->indicator = running->window->show_transfer(transfer_name(running->path),
                                                        [weak = std::weak_ptr<RunningDownload>(running)] {
                                                          if (auto download = weak.lock())
                                                            download->cancelled = true;
                                                        });
  }
  request.progress = [running](std::uint64_t received, std::optional<std::uint64_t> total) {
    if (running->indicator) running->indicator->progress(received, total);
    return !running->cancelled;
  };
  services.http.get(
      std::move(request), [running](std::string_view piece) { return running->file.write(piece); },
      [running](Result<long> status) { finish_download(*running, status); });
}

void run_call(shell::App& app, const Services& services, shell::CommandCall call) {
  // Calls still queued at quit are answered without their work: the page is
  // going, and quitting must not wait for thousands of saves.
  if (services.tasks.stopping()) return call.reply("cancelled: the program is quitting");
  if (call.name == kDownloadFile) {
    auto params = decode_download_file_args(call.name, call.args);
    if (!params) return call.reply(params.error().message);
    download_file(app, services, std::move(call.window), std::move(params.value()), std::move(call.reply));
    return;
  }
  auto params = decode_binary_download_args(call.name, call.args);
  if (!params) return call.reply(params.error().message);
  // The JSON text of a large file is no longer needed once it is decoded.
  std::string().swap(call.args);
  call.reply(download_file_by_binary(app, services.names, call.window, std::move(params.value())));
}

}  // namespace

void download_file(shell::App& app, const Services& services, std::shared_ptr<shell::Window> window,
                   DownloadFileParams params, CommandDone done) {
  notify_download(window, NoticeKind::Started);
  auto fail = [&](const Error& error) {
    notify_download(window, NoticeKind::Failed);
    done(error.message);
  };

  auto destination = choose_download_target(app, services.names, params.filename);
  if (!destination) return fail(destination.error());

  auto running = std::make_shared<RunningDownload>(window, services.names, std::move(destination.value()),
                                                   std::move(done));
  if (!window) return start_transfer(services, running, http::Request{.url = std::move(params.url)});
  // The session is read on the main thread; the transfer starts from there.
  window->site_session(
      [services, running, url = std::move(params.url)](Result<shell::SiteSession> session) mutable {
        start_transfer(services, running, session_request(std::move(url), std::move(session)));
      });
}

std::optional<std::string> download_file_by_binary(shell::App& app, NameMemo& names,
                                                   const std::shared_ptr<shell::Window>& window,
                                                   BinaryDownloadParams params) {
  notify_download(window, NoticeKind::Started);
  auto saved = [&]() -> Result<std::string> {
    auto destination = choose_download_target(app, names, params.filename);
    if (!destination) return destination.error();
    auto file = PendingFile::create(destination->dir);
    if (!file) return file.error();
    const auto* bytes = reinterpret_cast<const char*>(params.binary.data());
    if (auto written = file->write(std::string_view(bytes, params.binary.size())); !written) {
      return written.error();
    }
    return commit_download(*file, names, std::move(destination->path));
  }();
  if (!saved) {
    notify_download(window, failure_notice(saved.error(), false));
    return saved.error().message;
  }
  notify_download(window, NoticeKind::Saved);
  return std::nullopt;
}

std::function<void(shell::App&, shell::CommandCall)> make_command_handler(Services services) {
  return [services](shell::App& app, shell::CommandCall call) {
    if (call.name != kDownloadFile && call.name != kDownloadFileByBinary) {
      call.reply(shell::command_not_found(call.name));
      return;
    }
    services.tasks.spawn(
        [&app, services, call = std::move(call)]() mutable { run_call(app, services, std::move(call)); });
  };
}

}  // namespace hv
