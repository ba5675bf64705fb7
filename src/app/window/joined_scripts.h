#pragma once

#include <vector>

#include "app/window/window_builder.h"

namespace kezo {

// The rows as the engine gets them: neighbouring page-runtime rows for the
// same frames become one script, in their order, so a page load compiles and
// runs two scripts instead of one per row. Each row still runs on its own: one
// that throws is reported and the next runs. The user's script stays a script
// of its own, its top-level declarations global as written.
std::vector<InjectionRow> joined_scripts(std::vector<InjectionRow> rows);

}  // namespace kezo
