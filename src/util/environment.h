#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kezo {

// A view of the process environment that the start-up workarounds read and
// change; tests hand in a map instead of the real environment.
class Environment {
  public:
    virtual ~Environment() = default;
    // The raw bytes of a variable, if it is set (even to an empty value).
    virtual std::optional<std::string> raw(const std::string& name) const = 0;
    virtual void set(const std::string& name, const std::string& value) = 0;
    virtual void remove(const std::string& name) = 0;

    bool is_set(const std::string& name) const { return raw(name).has_value(); }
    // The value as text: absent when unset or not valid UTF-8.
    std::optional<std::string> text(const std::string& name) const;
};

class MapEnvironment : public Environment {
  public:
    MapEnvironment() = default;
    explicit MapEnvironment(std::map<std::string, std::string> values)
        : values_(std::move(values)) {}

    std::optional<std::string> raw(const std::string& name) const override;
    void set(const std::string& name, const std::string& value) override;
    void remove(const std::string& name) override;

    const std::map<std::string, std::string>& values() const { return values_; }

  private:
    std::map<std::string, std::string> values_;
};

// The real process environment. Changing it is only safe before any other
// thread of the program exists.
class ProcessEnvironment : public Environment {
  public:
    std::optional<std::string> raw(const std::string& name) const override;
    void set(const std::string& name, const std::string& value) override;
    void remove(const std::string& name) override;
};

}  // namespace kezo
