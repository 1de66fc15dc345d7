// TextView: a read-only run of bytes that someone else owns. Judges compile
// the adapter's single source with whatever standard their command line
// names, C++14 among them, so below C++17 a small view of our own stands in
// for std::string_view, with the part of its interface this program uses.
// Code that builds on both writes what both accept: std::string(view),
// text.append(view.data(), view.size()), no view + string.
#pragma once

#if __cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)

// <string_view> alone: the grader includes this on musl, where <string>
// (libstdc++ as configured for glibc) does not compile.
#include <string_view>
using TextView = std::string_view;

#else

#include <cstddef>
#include <string>

class TextView {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    constexpr TextView() noexcept : data_(nullptr), size_(0) {}
    constexpr TextView(const char* text) noexcept : data_(text), size_(length_of(text)) {}
    constexpr TextView(const char* text, std::size_t size) noexcept : data_(text), size_(size) {}
    TextView(const std::string& text) noexcept : data_(text.data()), size_(text.size()) {}

    explicit operator std::string() const { return std::string(data_, size_); }

    constexpr const char* data() const noexcept { return data_; }
    constexpr std::size_t size() const noexcept { return size_; }
    constexpr std::size_t length() const noexcept { return size_; }
    constexpr bool empty() const noexcept { return size_ == 0; }
    constexpr const char* begin() const noexcept { return data_; }
    constexpr const char* end() const noexcept { return data_ + size_; }
    constexpr char operator[](std::size_t index) const noexcept { return data_[index]; }
    constexpr char front() const noexcept { return data_[0]; }
    constexpr char back() const noexcept { return data_[size_ - 1]; }

    void remove_prefix(std::size_t count) noexcept { data_ += count; size_ -= count; }
    void remove_suffix(std::size_t count) noexcept { size_ -= count; }

    TextView substr(std::size_t from, std::size_t count = npos) const noexcept
    {
        if (from > size_)
            from = size_;
        return TextView(data_ + from, count < size_ - from ? count : size_ - from);
    }

    std::size_t find(char byte, std::size_t from = 0) const noexcept
    {
        for (std::size_t i = from; i < size_; ++i)
            if (data_[i] == byte)
                return i;
        return npos;
    }

    std::size_t find(TextView part, std::size_t from = 0) const noexcept
    {
        for (std::size_t i = from; part.size_ <= size_ && i <= size_ - part.size_; ++i)
            if (TextView(data_ + i, part.size_).equals(part))
                return i;
        return npos;
    }

    std::size_t rfind(char byte, std::size_t from = npos) const noexcept
    {
        for (std::size_t i = (from < size_ ? from + 1 : size_); i > 0; --i)
            if (data_[i - 1] == byte)
                return i - 1;
        return npos;
    }

    bool equals(TextView other) const noexcept
    {
        if (size_ != other.size_)
            return false;
        for (std::size_t i = 0; i < size_; ++i)
            if (data_[i] != other.data_[i])
                return false;
        return true;
    }

    int compare(TextView other) const noexcept
    {
        std::size_t common = size_ < other.size_ ? size_ : other.size_;
        for (std::size_t i = 0; i < common; ++i)
            if (data_[i] != other.data_[i])
                return static_cast<unsigned char>(data_[i]) < static_cast<unsigned char>(other.data_[i]) ? -1 : 1;
        return size_ == other.size_ ? 0 : (size_ < other.size_ ? -1 : 1);
    }

private:
    static constexpr std::size_t length_of(const char* text) noexcept
    {
        std::size_t size = 0;
        while (text[size] != '\0')
            ++size;
        return size;
    }

    const char* data_;
    std::size_t size_;
};

inline bool operator==(TextView a, TextView b) noexcept { return a.equals(b); }
inline bool operator!=(TextView a, TextView b) noexcept { return !a.equals(b); }
inline bool operator<(TextView a, TextView b) noexcept { return a.compare(b) < 0; }

#endif
