#pragma once

// The native commands that page scripts call, their payload records, and the
// handler that dispatches command-bridge calls to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/naming.h"
#include "services/http/client.h"
#include "services/task_pool.h"
#include "shell/app.h"
#include "shell/builder.h"

namespace hv {

// What the commands work with, created by the program and handed in; they
// outlive every command call.
struct Services {
  http::Client& http;
  runtime::TaskPool& tasks;
  NameMemo& names;
};

struct DownloadFileParams {
  std::string url;
  std::string filename;
};

struct BinaryDownloadParams {
  std::string filename;
  std::vector<std::uint8_t> binary;
};

// Receives a command's outcome, once: nothing on success, else the error text
// sent back to the page.
using CommandDone = std::function<void(std::optional<std::string> error)>;

// Fetches `params.url` (http and https only) with the session of `window`'s
// page and saves the body in the Downloads directory under a free name;
// `window` (the one that asked; none: no notices, no session) shows the
// notices and the transfer. Returns once the request is queued; `done` runs
// when the download has ended, on the thread that ended it: the HTTP
// client's once the transfer has started, else the calling thread, or the
// main thread when it failed after reading the window's session.
void download_file(shell::App& app, const Services& services, std::shared_ptr<shell::Window> window,
                   DownloadFileParams params, CommandDone done);

// Saves `params.binary` in the Downloads directory under a free name, with
// the notices in `window`. Returns nothing on success, else the error text.
std::optional<std::string> download_file_by_binary(shell::App& app, NameMemo& names,
                                                   const std::shared_ptr<shell::Window>& window,
                                                   BinaryDownloadParams params);

// The native command handler: runs download_file and download_file_by_binary
// as tasks on the services' pool, for the window that called, and replies
// with their outcome; any other
// name is answered "command NAME not found", and calls still queued when the
// pool shuts down are answered without their work. The handler returns at
// once.
std::function<void(shell::App&, shell::CommandCall)> make_command_handler(Services services);

}  // namespace hv
