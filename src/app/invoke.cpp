#include "app/invoke.h"

namespace hv {

std::optional<std::string> download_file(shell::App&, DownloadFileParams) { return "not built yet"; }

std::optional<std::string> download_file_by_binary(shell::App&, BinaryDownloadParams) { return "not built yet"; }

}  // namespace hv
