#pragma once

#include <string>
#include <string_view>

namespace kezo {

// Replaces "&", "<" and ">" so the text cannot open markup inside an element.
std::string escape_html_text(std::string_view text);

// The host of an address; empty when it is missing, unparsable or hostless.
std::string host_of(const char* address);

// The shell's own page for a view left blank, with a button that loads the
// failed address again.
std::string load_failure_page(std::string_view host, bool chinese);

}  // namespace kezo
