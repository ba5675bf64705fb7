#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessa/result.h"

namespace vessa {

// An address pattern of the form scheme://host[:port]/path[?search][#hash], as
// remote grants name the pages they cover. "*" matches any run of characters
// within a component; "\" makes the next character literal (a host's colons
// are written "\:"). Search and hash match anything when left out, and a
// pattern without a port matches only the scheme's default port.
class UrlPattern {
  public:
    static Result<UrlPattern> parse(std::string_view text);

    bool matches(std::string_view url) const;
    const std::string& text() const { return text_; }

  private:
    // One component as literal pieces separated by wildcards.
    struct Glob {
        std::vector<std::string> pieces;
        bool matches(std::string_view value) const;
    };

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<int> port_;
    Glob path_;
    std::optional<Glob> search_;
    std::optional<Glob> hash_;

    friend struct UrlPatternParser;
};

// The port a scheme uses when an address names none, or -1.
int default_port_of(std::string_view scheme);

}  // namespace vessa
