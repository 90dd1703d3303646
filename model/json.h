#pragma once
// The program's one JSON tree, with its reader and its writer.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vl {

class JsonValue {
public:
  enum class Kind : uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };
  using Array = std::vector<JsonValue>;
  // Keys ordered by plain byte comparison (std::string's operator<).
  using Object = std::map<std::string, JsonValue, std::less<>>;

  JsonValue() = default;
  // Out of line: GCC 12 warns (maybe-uninitialized) when it inlines a
  // variant move of a temporary whose kind it knows.
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : v_(b) {}
  JsonValue(double d) : v_(d) {}
  JsonValue(float f) : v_(static_cast<double>(f)) {}
  JsonValue(int i) : v_(static_cast<double>(i)) {}
  JsonValue(unsigned i) : v_(static_cast<double>(i)) {}
  JsonValue(long i) : v_(static_cast<double>(i)) {}
  JsonValue(unsigned long i) : v_(static_cast<double>(i)) {}
  JsonValue(long long i) : v_(static_cast<double>(i)) {}
  JsonValue(unsigned long long i) : v_(static_cast<double>(i)) {}
  // A null pointer gives the empty string, not null.
  JsonValue(const char* s) : v_(std::string(s ? s : "")) {}
  JsonValue(std::string s) : v_(std::move(s)) {}
  JsonValue(std::string_view s) : v_(std::string(s)) {}
  JsonValue(Array a) : v_(std::move(a)) {}
  JsonValue(Object o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }

  // Scalar reads with a default: a value of another kind gives the default.
  bool boolOr(bool def) const { return isBool() ? std::get<bool>(v_) : def; }
  double numberOr(double def) const { return isNumber() ? std::get<double>(v_) : def; }
  std::string stringOr(std::string_view def) const {
    return isString() ? std::get<std::string>(v_) : std::string(def);
  }
  // The string held, or a shared empty string.
  const std::string& str() const;

  // The member named key of an object; the shared null value otherwise.
  const JsonValue& get(std::string_view key) const;
  bool has(std::string_view key) const;
  // The array or object held, or a shared empty one.
  const Array& asArray() const;
  const Object& asObject() const;

  // Turns a non-object into an empty object first, then returns the member,
  // inserting null when missing.
  JsonValue& operator[](std::string_view key);
  // Turns a non-array into an empty array first.
  Array& asArrayMut();
  // Turns a non-object into an empty object first.
  Object& asObjectMut();
  // Appends to an array (turning a non-array into an empty array first).
  JsonValue& push(JsonValue v);

  // Reads the whole text as one value. On failure returns false and stores the
  // message in *error when given; out is untouched, except that trailing text
  // after a complete value leaves that value in out.
  static bool parse(std::string_view text, JsonValue& out, std::string* error = nullptr);

  void dumpInto(std::string& out, bool pretty = false, int indent = 0) const;
  std::string dump(bool pretty = false, int indent = 0) const;
  static void appendEscapedString(std::string& out, std::string_view text);

  friend bool operator==(const JsonValue& a, const JsonValue& b) { return a.v_ == b.v_; }

  class Parser;
  struct Dumper;

private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> v_;
};

} // namespace vl
