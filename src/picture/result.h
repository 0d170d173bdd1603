// How every decoding step ends: with its value, or with the one reason there is none and a
// detail that says why. Decoders, their helpers and the public calls all answer this way, and
// fail() is the one way to say no.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// What the decoder found, in a few English words for people ("CRC error in IDAT chunk", "16
// bits per pixel with an undefined compression 7"); icogen-convert prints it after the reason.
// A passing result holds none and pays nothing for it: a detail is a pointer to a literal, or to
// text with numbers in it that only a failing path builds (detailf).
class Detail {
  public:
    Detail() = default;
    Detail(const char* literal) : literal_(literal) {}
    // Text from elsewhere (a library's message) is made one short line: line breaks and other
    // control characters become spaces, and it ends after 200 characters.
    explicit Detail(std::string text);

    std::string_view text() const {
        if (built_) return *built_;
        return literal_ ? std::string_view(literal_) : std::string_view();
    }
    bool empty() const { return text().empty(); }

  private:
    const char* literal_ = nullptr;
    std::shared_ptr<const std::string> built_;
};

// A detail with numbers in it, printf-style: detailf("in scan %d", scan). The Windows build
// formats with mingw-w64's C99 printf (its default for C++), which GCC calls gnu_printf there.
#ifdef __MINGW32__
Detail detailf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
Detail detailf(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// What fail() gives: it turns into a failed Result of any kind.
struct Failed {
    Failure reason;
    Detail detail;
};

inline Failed fail(Failure reason, Detail detail = {}) {
    return {reason, std::move(detail)};
}

// Where a Result keeps its value: `value`, unless a result callers see names it after what it
// holds (DecodeResult's `picture`, SvgOpenResult's `document`) by specialising this.
template <typename T>
struct ResultValue {
    std::optional<T> value;
    std::optional<T>& slot() { return value; }
    const std::optional<T>& slot() const { return value; }
};

// A value, or the reason there is none and its detail.
template <typename T>
struct [[nodiscard]] Result : ResultValue<T> {
    Failure failure = Failure::NotAPicture;  // meaningful when there is no value
    Detail detail;                           // likewise; may be empty

    Result() = default;
    Result(T value) { this->slot().emplace(std::move(value)); }
    Result(Failed failed) : failure(failed.reason), detail(std::move(failed.detail)) {}

    // The failure, reason and detail, to pass on as a failed result of another kind.
    Failed failed() const { return {failure, detail}; }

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
    Detail detail;                           // likewise; may be empty
    bool passed = true;

    Result() = default;
    Result(Failed failed)
        : failure(failed.reason), detail(std::move(failed.detail)), passed(false) {}

    Failed failed() const { return {failure, detail}; }

    explicit operator bool() const { return passed; }
};

using Check = Result<void>;

}  // namespace icogen::picture
