#pragma once
// Plain secrets (a database password) live in memory as briefly as they can: a copy that
// is no longer needed is wiped, not merely freed, so it does not linger in freed memory.
#include <string>
#include <utility>

namespace platform {

// Overwrites every byte of the text with zeros (in a way the compiler may not leave out),
// then empties it.
void wipeSecret(std::string& secret) noexcept;

// A plain secret that wipes itself when it goes: every copy, every moved-from holder and the
// last holder at its end. reveal() hands the bytes to the one call that needs them (the
// attach call's parameter block); nothing else should keep them.
class Secret {
public:
    Secret() = default;
    // Takes the text over and wipes the caller's copy.
    explicit Secret(std::string&& text) noexcept : text_(text) { wipeSecret(text); }
    ~Secret() { wipeSecret(text_); }
    Secret(const Secret& other) : text_(other.text_) {}
    Secret& operator=(const Secret& other) {
        if (this != &other) {
            wipeSecret(text_);
            text_ = other.text_;
        }
        return *this;
    }
    Secret(Secret&& other) noexcept : text_(other.text_) { wipeSecret(other.text_); }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipeSecret(text_);
            text_ = other.text_;
            wipeSecret(other.text_);
        }
        return *this;
    }

    const std::string& reveal() const { return text_; }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    bool operator==(const Secret& other) const { return text_ == other.text_; }

private:
    std::string text_;
};

}  // namespace platform
