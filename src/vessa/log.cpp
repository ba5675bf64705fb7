#include "vessa/log.h"

#include <cstdio>
#include <string>
#include <string_view>

#include <glib.h>

namespace vessa {

namespace {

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

GLogWriterOutput write_line(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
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
    while (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    // Every line carries the prefix, the continuation lines of a long message too.
    std::string text = "[Kezo] ";
    if (!domain.empty()) {
        text.append(domain).append("-");
    }
    text.append(level_name(level)).append(": ");
    for (char c : message) {
        text.push_back(c);
        if (c == '\n') {
            text.append("[Kezo] ");
        }
    }
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void install_log_writer() {
    g_log_set_writer_func(&write_line, nullptr, nullptr);
}

}  // namespace vessa
