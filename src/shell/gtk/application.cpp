/*
 * Defines a run that ignores its context and always returns an error.
 */
#include "shell/builder.h"

namespace hv::shell {

Result<void> ApplicationBuilder::run(Context) { return Error{"the window comes with the shell"}; }

}  // namespace hv::shell
