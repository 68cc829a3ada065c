#pragma once
// Overwriting secrets in place before their memory is released.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quorvex::rpc {

// Zeroes the whole buffer of s (also bytes past size() left by earlier
// contents) and leaves it empty.
void wipeString(std::string& s) noexcept;

// Zeroes every string value in a document, walking all objects and arrays.
// Object keys are left alone: they are method-defined names, not secrets.
void wipeJsonStrings(nlohmann::json& doc) noexcept;
void wipeJsonStrings(nlohmann::ordered_json& doc) noexcept;

// Wipes a string when the scope ends, whichever way it ends.
class StringWiper {
public:
    explicit StringWiper(std::string& s) noexcept : s_(s) {}
    ~StringWiper() { wipeString(s_); }
    StringWiper(const StringWiper&) = delete;
    StringWiper& operator=(const StringWiper&) = delete;

private:
    std::string& s_;
};

// A secret that owns its text and wipes it when it dies: the copy a worker
// task holds, wiped however the task ends, also when it is dropped unrun.
struct SecretString {
    std::string text;
    SecretString() = default;
    // Copies straight from the source, so no temporary holds the bytes.
    explicit SecretString(std::string_view s) : text(s) {}
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    ~SecretString() { wipeString(text); }
};

// Wipes every string of a document when the scope ends.
class JsonWiper {
public:
    explicit JsonWiper(nlohmann::json& doc) noexcept : doc_(doc) {}
    ~JsonWiper() { wipeJsonStrings(doc_); }
    JsonWiper(const JsonWiper&) = delete;
    JsonWiper& operator=(const JsonWiper&) = delete;

private:
    nlohmann::json& doc_;
};

} // namespace quorvex::rpc
