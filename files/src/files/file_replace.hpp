#pragma once

#include "wendo/result.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace wendo::files {

// Writes the file at `path` in full or not at all. `write` fills a new file of a unique name in the
// same folder (created exclusively, so nothing planted there is followed), which is then renamed over
// `path`; if `write` returns a reason, or writing or renaming fails, the temporary file is removed and
// whatever was at `path` stays as it was. The new file gets the usual permissions (0666 less the
// umask). The failure says why the file was not written, naming `path`.
Status replaceFile(const std::filesystem::path& path, const std::function<Status(std::FILE*)>& write);

} // namespace wendo::files
