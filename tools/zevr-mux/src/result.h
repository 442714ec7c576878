#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zevr::mux {

// Why an input cannot become a recording, as the one line the user sees.
struct Failure {
    std::string message;
};

// A value or the failure that prevented it.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}                    // NOLINT(google-explicit-constructor)
    Result(Failure failure) : error_(std::move(failure.message)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const std::string& error() const { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

struct Done {};

}  // namespace zevr::mux
