/*
 * Turns JSON text into a tree that keeps duplicate keys and byte offsets, which nlohmann's own
 * value type does not. The parser pulls bytes through an iterator that publishes its position, and
 * the SAX builder reads that position at an event to record where a value or key ended. Open
 * containers wait on a stack and join their parent when they close. If parsing fails, the recorded
 * offset and message become an error with line and column. Values that are already parsed take a
 * separate recursive conversion without offsets.
 */
#include "util/json_tree.h"

#include <cstdio>
#include <iterator>

namespace kezo {

namespace {

// Input iterator over the text that lets the SAX handler know how many bytes
// the parser has consumed when it reports an event.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, const char** shared) : at_(at), shared_(shared) {}

    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        if (shared_ != nullptr) {
            *shared_ = at_;
        }
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    // Compares positions only, because the begin and end iterators carry different shared slots.
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

  private:
    const char* at_ = nullptr;
    // A pointer to the caller's slot rather than a count of its own, because the parser advances
    // its own copy of the iterator. The end iterator has no slot.
    const char** shared_ = nullptr;
};

// Covers the bytes a JSON number is made of. Whitespace, commas and closing brackets, which may
// follow a number in valid JSON, are not among them, and number_end relies on that.
bool is_number_byte(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Receives the parser's events in text order. Scalars are placed at once, while containers collect
// their contents on the stack until their end event. A handler that returns false stops the parse.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    TreeBuilder(std::string_view text, const char** consumed) : text_(text), consumed_(consumed) {}

    bool null() override { return add(JsonNode{}, false); }
    bool boolean(bool value) override {
        JsonNode node;
        node.kind = JsonNode::Kind::Bool;
        node.boolean = value;
        return add(std::move(node), false);
    }
    bool number_integer(number_integer_t value) override {
        JsonNode node;
        node.kind = JsonNode::Kind::Integer;
        node.integer = value;
        return add(std::move(node), true);
    }
    bool number_unsigned(number_unsigned_t value) override {
        JsonNode node;
        node.kind = JsonNode::Kind::Unsigned;
        node.unsigned_integer = value;
        return add(std::move(node), true);
    }
    bool number_float(number_float_t value, const string_t&) override {
        JsonNode node;
        node.kind = JsonNode::Kind::Float;
        node.floating = value;
        return add(std::move(node), true);
    }
    bool string(string_t& value) override {
        JsonNode node;
        node.kind = JsonNode::Kind::String;
        node.string = std::move(value);
        return add(std::move(node), false);
    }
    // Binary formats such as CBOR raise this event; JSON text has no binary values.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JsonNode::Kind::Object); }
    bool key(string_t& value) override {
        pending_key_ = std::move(value);
        // The key event comes before the colon is read, so this is the offset just after the
        // closing quote. Duplicate key errors point here.
        pending_key_end_ = offset();
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonNode::Kind::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error_offset_ = position;
        error_text_ = ex.what();
        return false;
    }

    // Moves the tree out, so call it once, after a successful parse.
    JsonNode take_root() { return std::move(root_); }
    std::size_t error_offset() const { return error_offset_; }
    const std::string& error_text() const { return error_text_; }

  private:
    // Both pointers must lie in the same buffer for the subtraction to be valid.
    std::size_t offset() const { return static_cast<std::size_t>(*consumed_ - text_.data()); }

    // After a number the parser has read one byte past it; step back over it.
    std::size_t number_end() const {
        // For "12," the parser has read three bytes and the last is a comma, so the end is 2. For
        // "12" at the end of the text there was no further byte to read, and the offset 2 stands.
        std::size_t at = offset();
        if (at > 0 && !is_number_byte(text_[at - 1])) {
            --at;
        }
        return at;
    }

    bool add(JsonNode node, bool is_number) {
        node.end = is_number ? number_end() : offset();
        return place(std::move(node));
    }

    // A container remembers the key it will stand under in its parent, since
    // its own members overwrite the pending key.
    bool open(JsonNode::Kind kind) {
        Frame frame;
        frame.node.kind = kind;
        frame.key = std::move(pending_key_);
        frame.key_end = pending_key_end_;
        stack_.push_back(std::move(frame));
        return true;
    }

    bool close() {
        // The parser reports an end only for a container it has started, so the stack is not empty
        // here.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        frame.node.end = offset();
        // Puts back the key the container itself stands under before it is placed. In
        // {"a":{"b":1}} the inner member has used the pending key for "b"; from here it is "a"
        // again.
        pending_key_ = std::move(frame.key);
        pending_key_end_ = frame.key_end;
        return place(std::move(frame.node));
    }

    bool place(JsonNode node) {
        // With no container open, this node is the value of the whole document.
        if (stack_.empty()) {
            root_ = std::move(node);
            return true;
        }
        JsonNode& parent = stack_.back().node;
        if (parent.kind == JsonNode::Kind::Object) {
            // The key and its value are appended in the same call, which keeps members and items
            // aligned by index. There is no search for an equal key, so duplicates stay in the
            // tree.
            parent.members.push_back({std::move(pending_key_), pending_key_end_});
        }
        parent.items.push_back(std::move(node));
        return true;
    }

    std::string_view text_;
    const char** consumed_;
    struct Frame {
        JsonNode node;
        std::string key;
        std::size_t key_end = 0;
    };
    std::vector<Frame> stack_;
    JsonNode root_;
    std::string pending_key_;
    std::size_t pending_key_end_ = 0;
    std::size_t error_offset_ = 0;
    std::string error_text_;
};

// Invalid UTF-8 is replaced, since the default strict mode would throw while an error message is
// being built.
std::string quoted(const std::string& text) {
    // The found string is shown quoted and escaped as JSON writes it.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The JSON form is short and keeps whole floats recognisable: 3 as a double gives "3.0", where
// std::to_string would give "3.000000".
std::string format_float(double value) {
    std::string text = nlohmann::json(value).dump();
    return text;
}

// nlohmann's messages read "[json.exception.parse_error.101] parse error at line 1,
// column 5: syntax error while parsing ..."; keep the part after the location.
std::string syntax_message(const std::string& what) {
    // The first separator ends the location; later ones belong to the message and are kept.
    auto colon = what.find(": ");
    if (colon == std::string::npos) {
        return what;
    }
    return what.substr(colon + 2);
}

}  // namespace

std::string ReaderError::to_string() const {
    if (position.line == 0) {
        return message;
    }
    return message + " at line " + std::to_string(position.line) + " column " +
           std::to_string(position.column);
}

std::string JsonNode::describe() const {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return std::string("boolean `") + (boolean ? "true" : "false") + "`";
        // From text, -3 arrives as Integer and 3 as Unsigned, yet messages call both an integer.
        // 3.0 is a Float.
        case Kind::Integer:
            return "integer `" + std::to_string(integer) + "`";
        case Kind::Unsigned:
            return "integer `" + std::to_string(unsigned_integer) + "`";
        case Kind::Float:
            return "floating point `" + format_float(floating) + "`";
        case Kind::String:
            return "string " + quoted(string);
        case Kind::Array:
            return "sequence";
        case Kind::Object:
            return "map";
    }
    // Reached only if kind holds a value outside the enum, since each named kind returns above.
    return "value";
}

TextPosition text_position(std::string_view text, std::size_t offset) {
    // The parser's count can include its attempt to read past the last byte, so the offset is held
    // to the text's size.
    if (offset > text.size()) {
        offset = text.size();
    }
    TextPosition position{1, 0};
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 0;
        } else {
            ++position.column;
        }
    }
    return position;
}

Result<JsonDocument> parse_json_document(std::string_view text, ReaderError* error) {
    JsonDocument document;
    // The copy comes first, because the iterators and the builder's view point into it and it must
    // stay unchanged while parsing runs. The finished tree holds offsets, not pointers, so it
    // remains valid when the document is returned.
    document.text = std::string(text);
    const char* consumed = document.text.data();
    const char* begin = document.text.data();
    const char* end = begin + document.text.size();
    TreeBuilder builder(document.text, &consumed);
    // By default sax_parse also rejects anything but whitespace after the first value.
    bool parsed = nlohmann::json::sax_parse(CountingIterator(begin, &consumed),
                                            CountingIterator(end, nullptr), &builder);
    if (!parsed) {
        ReaderError failure{syntax_message(builder.error_text()),
                            text_position(document.text, builder.error_offset())};
        if (error != nullptr) {
            *error = failure;
        }
        return kezo::failure<JsonDocument>(failure.to_string());
    }
    document.root = builder.take_root();
    return document;
}

JsonNode json_node_from_value(const nlohmann::json& value) {
    JsonNode node;
    switch (value.type()) {
        case nlohmann::json::value_t::null:
        // A discarded value becomes Null, the kind a new node starts with, and so does a binary
        // one below.
        case nlohmann::json::value_t::discarded:
            break;
        case nlohmann::json::value_t::boolean:
            node.kind = JsonNode::Kind::Bool;
            node.boolean = value.get<bool>();
            break;
        case nlohmann::json::value_t::number_integer:
            node.kind = JsonNode::Kind::Integer;
            node.integer = value.get<std::int64_t>();
            break;
        case nlohmann::json::value_t::number_unsigned:
            node.kind = JsonNode::Kind::Unsigned;
            node.unsigned_integer = value.get<std::uint64_t>();
            break;
        case nlohmann::json::value_t::number_float:
            node.kind = JsonNode::Kind::Float;
            node.floating = value.get<double>();
            break;
        case nlohmann::json::value_t::string:
            node.kind = JsonNode::Kind::String;
            node.string = value.get<std::string>();
            break;
        case nlohmann::json::value_t::array:
            node.kind = JsonNode::Kind::Array;
            for (const auto& item : value) {
                node.items.push_back(json_node_from_value(item));
            }
            break;
        case nlohmann::json::value_t::object:
            node.kind = JsonNode::Kind::Object;
            for (const auto& [key, item] : value.items()) {
                // nlohmann::json holds its keys unique and sorted, so members come in key order
                // and duplicates can no longer be seen. The 0 stands in for a key offset, as there
                // is no text.
                node.members.push_back({key, 0});
                node.items.push_back(json_node_from_value(item));
            }
            break;
        case nlohmann::json::value_t::binary:
            break;
    }
    return node;
}

}  // namespace kezo
