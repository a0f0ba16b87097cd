#pragma once

// Decoding of a command-bridge call's argument object into a command's record.

#include <string_view>

#include "app/invoke.h"
#include "base/result.h"

namespace hv {

// Decodes the member `params` of the argument object `args_json` for the
// command `command`. On failure the error message is the full argument error
// text sent back to the page ("invalid args `params` for command `...`: ...").
Result<DownloadFileParams> decode_download_file_args(std::string_view command, std::string_view args_json);
Result<BinaryDownloadParams> decode_binary_download_args(std::string_view command,
                                                         std::string_view args_json);

}  // namespace hv
