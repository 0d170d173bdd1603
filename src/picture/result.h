// How every decoding step ends: with its value, or with the one reason there is none. Decoders,
// their helpers and the public calls all answer this way, and fail() is the one way to say no.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace icogen::picture {

enum class Failure : std::uint8_t {
    NotAPicture,  // empty, unknown first bytes, TIFF and the like
    Corrupt,      // the kind is known but the data is broken
    Unsupported,  // a variant this decoder does not read (24-bit PCX, ...)
    TooLarge,     // beyond the limits, or more than memory holds
};

std::string_view failureName(Failure failure);

// What fail() gives: it turns into a failed Result of any kind.
struct Failed {
    Failure reason;
};

constexpr Failed fail(Failure reason) {
    return {reason};
}

// Where a Result keeps its value: `value`, unless a result callers see names it after what it
// holds (DecodeResult's `picture`, SvgOpenResult's `document`) by specialising this.
template <typename T>
struct ResultValue {
    std::optional<T> value;
    std::optional<T>& slot() { return value; }
    const std::optional<T>& slot() const { return value; }
};

// A value, or the reason there is none.
template <typename T>
struct [[nodiscard]] Result : ResultValue<T> {
    Failure failure = Failure::NotAPicture;  // meaningful when there is no value

    Result() = default;
    Result(T value) { this->slot().emplace(std::move(value)); }
    Result(Failed failed) : failure(failed.reason) {}

    explicit operator bool() const { return this->slot().has_value(); }
    T& operator*() { return *this->slot(); }
    const T& operator*() const { return *this->slot(); }
    T* operator->() { return &*this->slot(); }
    const T* operator->() const { return &*this->slot(); }
};

// A step that gives nothing but may fail, such as a check: true when it passed.
template <>
struct [[nodiscard]] Result<void> {
    Failure failure = Failure::NotAPicture;  // meaningful when it did not pass
    bool passed = true;

    Result() = default;
    Result(Failed failed) : failure(failed.reason), passed(false) {}

    explicit operator bool() const { return passed; }
};

using Check = Result<void>;

}  // namespace icogen::picture
