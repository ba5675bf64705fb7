/*
 * Writes prefixed lines to standard error for two sources: the program's own log_line calls and,
 * once install_log_writer has run, GLib's log messages. Both end in write_prefixed, which reads
 * the prefix from one atomic pointer, so the prefix can change while other threads are logging.
 */
#include "vessa/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include <glib.h>

namespace vessa {

namespace {

// Interned, so a reader on any thread never sees a freed text.
std::atomic<const char*> current_prefix{""};

// The level may carry several bits; the tests run from the most severe down, so the first match
// names it.
const char* level_name(GLogLevelFlags level) {
    if (level & G_LOG_LEVEL_ERROR)
        return "ERROR";
    if (level & G_LOG_LEVEL_CRITICAL)
        return "CRITICAL";
    if (level & G_LOG_LEVEL_WARNING)
        return "WARNING";
    if (level & G_LOG_LEVEL_MESSAGE)
        return "Message";
    if (level & G_LOG_LEVEL_INFO)
        return "INFO";
    return "DEBUG";
}

// A field's text; a length of -1 means it ends at its NUL.
std::string_view field_text(const GLogField& field) {
    const char* text = static_cast<const char*>(field.value);
    if (text == nullptr) {
        return {};
    }
    return field.length < 0 ? std::string_view(text)
                            : std::string_view(text, static_cast<std::size_t>(field.length));
}

// Every line carries the prefix, the continuation lines of a long text too.
void write_prefixed(std::string_view text) {
    const std::string_view prefix = log_prefix();
    // With the prefix "P " the text "a\nb" goes out as "P a\nP b\n", in a single fwrite.
    std::string out(prefix);
    for (char c : text) {
        out.push_back(c);
        if (c == '\n') {
            out.append(prefix);
        }
    }
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
}

GLogWriterOutput write_line(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    // Only info and debug messages are put to GLib's default filter; message level and above are
    // written regardless.
    if ((level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG)) != 0 &&
        g_log_writer_default_would_drop(level, nullptr)) {
        return G_LOG_WRITER_HANDLED;
    }
    std::string_view domain;
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = field_text(fields[i]);
        } else if (g_strcmp0(fields[i].key, "MESSAGE") == 0) {
            message = field_text(fields[i]);
        }
    }
    // write_prefixed adds the closing newline, so one left here would print an extra line holding
    // just the prefix.
    while (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    std::string text;
    if (!domain.empty()) {
        text.append(domain).append("-");
    }
    text.append(level_name(level)).append(": ").append(message);
    write_prefixed(text);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void set_log_prefix(const char* prefix) {
    current_prefix.store(g_intern_string(prefix ? prefix : ""));
}

const char* log_prefix() {
    return current_prefix.load();
}

void log_line(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    g_autofree char* text = g_strdup_vprintf(format, arguments);
    va_end(arguments);
    write_prefixed(text);
}

void install_log_writer(const char* prefix) {
    set_log_prefix(prefix);
    // GLib accepts a writer only once per process, so install_log_writer must not run twice.
    g_log_set_writer_func(&write_line, nullptr, nullptr);
}

}  // namespace vessa
