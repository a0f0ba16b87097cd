#pragma once

// The native commands that page scripts call, and their payload records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace hv {

struct DownloadFileParams {
  std::string url;
  std::string filename;
};

struct BinaryDownloadParams {
  std::string filename;
  std::vector<std::uint8_t> binary;
};

// Each returns nothing on success, else the error text sent back to the page.
std::optional<std::string> download_file(shell::App& app, DownloadFileParams params);
std::optional<std::string> download_file_by_binary(shell::App& app, BinaryDownloadParams params);

}  // namespace hv
