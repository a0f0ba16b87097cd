/*
 * Turns the JSON argument text of a bridge call into a typed record, or into an error that names
 * the command. Both public decoders go through decode_args, which looks for the member `params`
 * and hands the reader to the function for that record. Those functions return nothing: a failure
 * stays in the Reader and is examined once, after the whole text has been read.
 */
#include "app/payload.h"

#include <string>

#include "base/json/reader.h"
#include "base/json/record.h"

namespace hv {
namespace {

using json::Reader;

// Reads the argument object's member `params` with `read_params`; every
// other member is validated and ignored.
template <class Params, class ReadParams>
Result<Params> decode_args(std::string_view command, std::string_view args_json, ReadParams read_params) {
  Params params;
  // Tells an absent `params` from one that was read, since an untouched record would look like a
  // valid empty one.
  bool found = false;
  Reader reader(args_json);
  if (reader.peek() == json::Kind::Object) {
    json::read_record(reader, "struct Args",
                      {{"params",
                        [&](Reader& r) {
                          found = true;
                          read_params(r, params);
                        },
                        false}});
  } else {
    reader.skip_value();
  }
  reader.end_document();
  auto prefix = "invalid args `params` for command `" + std::string(command) + "`: ";
  // Checked before `found`: broken JSON may stop the reader ahead of `params`, and the parse error
  // is then the true cause.
  if (reader.failed()) return Error{prefix + reader.error()->message};
  if (!found) return Error{prefix + "command " + std::string(command) + " missing required key params"};
  return params;
}

void read_download_file_params(Reader& reader, DownloadFileParams& out) {
  // An array is accepted as well as an object and carries no names, so the order of these fields
  // matters.
  json::read_record(reader, "struct DownloadFileParams",
                    {{"url", [&](Reader& r) { out.url = r.read_string(); }},
                     {"filename", [&](Reader& r) { out.filename = r.read_string(); }}},
                    json::Forms::ObjectOrArray);
}

void read_binary_download_params(Reader& reader, BinaryDownloadParams& out) {
  json::read_record(reader, "struct BinaryDownloadParams",
                    {{"filename", [&](Reader& r) { out.filename = r.read_string(); }},
                     {"binary", [&](Reader& r) { r.read_bytes(out.binary); }}},
                    json::Forms::ObjectOrArray);
}

}  // namespace

Result<DownloadFileParams> decode_download_file_args(std::string_view command, std::string_view args_json) {
  return decode_args<DownloadFileParams>(command, args_json, read_download_file_params);
}

Result<BinaryDownloadParams> decode_binary_download_args(std::string_view command,
                                                         std::string_view args_json) {
  return decode_args<BinaryDownloadParams>(command, args_json, read_binary_download_params);
}

}  // namespace hv
