#include "app/payload.h"

namespace hv {

Result<DownloadFileParams> decode_download_file_args(std::string_view, std::string_view) {
  return Error{"payload decoding is not built yet"};
}

Result<BinaryDownloadParams> decode_binary_download_args(std::string_view, std::string_view) {
  return Error{"payload decoding is not built yet"};
}

}  // namespace hv
