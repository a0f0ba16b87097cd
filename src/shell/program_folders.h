#pragma once

// Where a program of this build looks for the files of its own that it loads:
// its web process extension, and the modules it loads only when it needs
// them. The app maker copies from the same folders, so that a made app gets
// what the program it copies would load.

#include <filesystem>
#include <string_view>
#include <vector>

namespace hv::shell {

// The folders named `kind` ("web-extensions", "modules"), in the order looked
// in, for the program file at `program`: beside it (the build tree, and an app
// installed for the user, which has its copy there), the package's place seen
// from the program's, the same place of a site's app packaged under its own
// name, and the package's place itself for a copy of the program installed
// elsewhere.
std::vector<std::filesystem::path> program_folders(const std::filesystem::path& program,
                                                   std::string_view kind);

// The web process extension's folders. WebKit loads every module in the one
// it is given into every web process, so it holds the extension alone.
inline constexpr std::string_view kWebExtensionFolder = "web-extensions";
// The folders of the modules the program itself loads (the HTTP engine).
inline constexpr std::string_view kModuleFolder = "modules";

}  // namespace hv::shell
