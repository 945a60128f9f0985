/*
 * Keeps the variable's old value while the object lives and puts it back at the end, or removes
 * the variable if it had none. Objects for one name must end in reverse order, as nested scopes
 * do.
 */
#pragma once
// Sets or clears one environment variable for the life of the object (the
// temporary folder of one test, for example).

#include <cstdlib>
#include <optional>
#include <string>

namespace korvel::testing {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* previous = std::getenv(name)) {
            // Copied before the change, since the text getenv points to may not survive it.
            previous_ = previous;
        }
        if (value) {
            set(name, value->c_str());
        } else {
            unset(name);
        }
    }
    ~ScopedVariable() {
        if (previous_) {
            set(name_, previous_->c_str());
        } else {
            unset(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
#ifdef _WIN32
    static void set(const char* name, const char* value) { (void)::_putenv_s(name, value); }
    // An empty value makes _putenv_s remove the variable.
    static void unset(const char* name) { (void)::_putenv_s(name, ""); }
#else
    static void set(const char* name, const char* value) { ::setenv(name, value, 1); }
    static void unset(const char* name) { ::unsetenv(name); }
#endif

    // A bare pointer, so the name's text must outlive the object, as a literal does.
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace korvel::testing
