#include "app/window/joined_scripts.h"

#include <string>
#include <utility>

namespace kezo {
namespace {

constexpr char kUserScript[] = "user_script";

// The line breaks keep a row's closing line comment from swallowing the
// brace; the error goes where an uncaught one from a script of its own goes.
std::string guarded(const std::string& source) {
    return "try {\n" + source +
           "\n} catch (error) {\n"
           "  if (typeof reportError === \"function\") { reportError(error); }"
           " else { console.error(error); }\n"
           "}\n";
}

bool joins_with(const InjectionRow& last, const InjectionRow& row) {
    return last.name != kUserScript && row.name != kUserScript && last.frames == row.frames;
}

}  // namespace

std::vector<InjectionRow> joined_scripts(std::vector<InjectionRow> rows) {
    std::vector<InjectionRow> joined;
    for (InjectionRow& row : rows) {
        if (row.name == kUserScript) {
            joined.push_back(std::move(row));
            continue;
        }
        if (!joined.empty() && joins_with(joined.back(), row)) {
            joined.back().name += "+" + row.name;
            joined.back().source += guarded(row.source);
            continue;
        }
        row.source = guarded(row.source);
        joined.push_back(std::move(row));
    }
    return joined;
}

}  // namespace kezo
