/*
 * Gives a test its own folder on disk for as long as the object lives, with helpers that list,
 * read and write files in it by name.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include <glib.h>

namespace kezo::testing_support {

// A temporary folder for one test, removed with everything in it afterwards.
class ScratchFolder {
  public:
    // The pattern must contain XXXXXX, which GLib replaces to make the name unique.
    explicit ScratchFolder(const char* pattern = "kezo-test-XXXXXX") {
        char* made = g_dir_make_tmp(pattern, nullptr);
        path_ = made != nullptr ? made : "";
        g_free(made);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The error_code overload does not report failures by throwing; an exception leaving a
        // destructor would end the test program.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Every entry, hidden ones included.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        if (!in) {
            // Lets a test tell an absent file from an empty one, which reads as "".
            return "<missing>";
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    void touch(const std::string& name) const { write(name, "x"); }

  private:
    std::string path_;
};

}  // namespace kezo::testing_support
