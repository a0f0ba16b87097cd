#pragma once

// Where a program of this build looks for its web process extension, so that
// the app maker copies the one the program it copies would load.

#include <filesystem>
#include <vector>

namespace hv::shell {

// The folders, in the order looked in, for the program file at `program`:
// beside it (the build tree, and an app installed for the user, which has its
// copy there), the package's place seen from the program's, the same place of
// a site's app packaged under its own name, and the package's place itself
// for a copy of the program installed elsewhere.
std::vector<std::filesystem::path> web_extension_folders(const std::filesystem::path& program);

}  // namespace hv::shell
