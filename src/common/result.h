#pragma once
// One small result type for every parser and writer: a value, or an error made of a short tag
// (for logs and kaotool's stderr) and a sentence for the user (UTF-8).

#include <string>
#include <utility>
#include <variant>

namespace kao {

struct Error {
    std::string tag;      // short, ASCII, stable: "entry-out-of-range", "file-unwritable" ...
    std::string message;  // a sentence for the user, UTF-8
    int code = 0;         // the system's error number where the system said why, else 0
};

inline Error MakeError(std::string tag, std::string message)
{
    return Error{std::move(tag), std::move(message), 0};
}

// The same error told in another sentence; its tag and error number stay.
inline Error Retold(const Error& e, std::string message) { return Error{e.tag, std::move(message), e.code}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

// Success without a value.
struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

}  // namespace kao
