#include "model/json.h"

#include "model/convert.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <type_traits>

namespace vl {

static_assert(std::is_nothrow_move_constructible_v<JsonValue>,
              "arrays must move their elements when they grow");

namespace {

constexpr int kMaxDepth = 64;

// Raised inside the reader only; parse turns it into false plus the text.
struct JsonError {
  const char* message;
};

[[noreturn]] void fail(const char* message) { throw JsonError{message}; }

const JsonValue& sharedNull() {
  static const JsonValue v;
  return v;
}

const JsonValue::Array& sharedEmptyArray() {
  static const JsonValue::Array a;
  return a;
}

const JsonValue::Object& sharedEmptyObject() {
  static const JsonValue::Object o;
  return o;
}

const std::string& sharedEmptyString() {
  static const std::string s;
  return s;
}

// Bytes a string can hold unescaped in the writer: 1, others 0.
struct EscapeTable {
  bool plain[256];
  constexpr EscapeTable() : plain() {
    for (int i = 0; i < 256; ++i) plain[i] = i >= 0x20 && i != '"' && i != '\\';
  }
};
constexpr EscapeTable kEscape;

// Bytes the reader copies as they are inside a string.
struct StringTable {
  bool plain[256];
  constexpr StringTable() : plain() {
    for (int i = 0; i < 256; ++i) plain[i] = i != '"' && i != '\\';
  }
};
constexpr StringTable kStringPlain;

// Eight bytes at a time: whether a word holds a byte that ends a plain run.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;
inline uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline bool hasByte(uint64_t w, unsigned char b) {
  const uint64_t x = w ^ (kOnes * b);
  return ((x - kOnes) & ~x & kHighs) != 0;
}
inline bool hasQuoteOrBackslash(uint64_t w) { return hasByte(w, '"') || hasByte(w, '\\'); }
inline bool hasControl(uint64_t w) { return ((w - kOnes * 0x20) & ~w & kHighs) != 0; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 2);
  } else if (cp < 0x10000) {
    char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 3);
  } else {
    char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                 static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 4);
  }
}

} // namespace

class JsonValue::Parser {
public:
  Parser(std::string_view text) : text_(text) {}

  void skipWs() {
    const size_t n = text_.size();
    while (pos_ < n) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++pos_;
    }
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  size_t pos() const { return pos_; }

  void parseValue(JsonValue& out) {
    skipWs();
    if (atEnd()) fail("Unexpected end of JSON");
    const char c = text_[pos_];
    switch (c) {
      case '"': parseString(out.v_.emplace<std::string>()); return;
      case '[': parseArray(out); return;
      case '{': parseObject(out); return;
      case 't': parseLiteral("true"); out.v_.emplace<bool>(true); return;
      case 'f': parseLiteral("false"); out.v_.emplace<bool>(false); return;
      case 'n': parseLiteral("null"); out.v_.emplace<std::monostate>(); return;
      default:
        if (c == '-' || isDigit(c)) {
          out.v_.emplace<double>(parseNumber());
          return;
        }
        fail("Invalid JSON token");
    }
  }

private:
  void parseLiteral(const char* word) {
    for (const char* w = word; *w; ++w, ++pos_) {
      if (atEnd()) fail("Unexpected end of JSON");
      if (text_[pos_] != *w) fail("Invalid JSON literal");
    }
  }

  double parseNumber() {
    const size_t n = text_.size();
    const size_t start = pos_;
    bool neg = false;
    if (text_[pos_] == '-') {
      neg = true;
      ++pos_;
    }
    const size_t digitsStart = pos_;
    uint64_t mantissa = 0;
    while (pos_ < n && isDigit(text_[pos_])) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(text_[pos_] - '0');
      ++pos_;
    }
    const size_t digits = pos_ - digitsStart;
    if (digits == 0) fail("Invalid JSON number");
    bool simple = true;
    if (pos_ < n && text_[pos_] == '.') {
      simple = false;
      ++pos_;
      if (pos_ >= n || !isDigit(text_[pos_])) fail("Invalid JSON fraction");
      while (pos_ < n && isDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      simple = false;
      ++pos_;
      if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (pos_ >= n || !isDigit(text_[pos_])) fail("Invalid JSON exponent");
      while (pos_ < n && isDigit(text_[pos_])) ++pos_;
    }
    // Up to 15 digits an integer is exact as a double: skip the general conversion.
    if (simple && digits <= 15) {
      const double d = static_cast<double>(mantissa);
      return neg ? -d : d;
    }
    size_t used = 0;
    const double d = parseDouble(text_.substr(start, pos_ - start), &used);
    if (used != pos_ - start) fail("Failed to parse number");
    return d;
  }

  uint32_t readHex4() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
      if (atEnd()) fail("Unexpected end of JSON");
      const int h = hexValue(text_[pos_]);
      if (h < 0) fail("Invalid hex digit in \\u escape");
      v = (v << 4) | static_cast<uint32_t>(h);
    }
    return v;
  }

  bool nextIsUnicodeEscape() const {
    return pos_ + 1 < text_.size() && text_[pos_] == '\\' && text_[pos_ + 1] == 'u';
  }

  // pos_ is just past "\u".
  void parseUnicodeEscape(std::string& out) {
    uint32_t unit = readHex4();
    while (unit >= 0xD800 && unit <= 0xDBFF && nextIsUnicodeEscape()) {
      pos_ += 2;
      const uint32_t low = readHex4();
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((unit & 0x3FF) << 10) + (low & 0x3FF));
        return;
      }
      // The high unit stands alone; the next escape is read on its own.
      appendUtf8(out, unit);
      unit = low;
    }
    appendUtf8(out, unit);
  }

  // pos_ is on the opening quote.
  void parseString(std::string& out) {
    ++pos_;
    const size_t n = text_.size();
    const char* data = text_.data();
    for (;;) {
      const size_t runStart = pos_;
      while (pos_ + 8 <= n && !hasQuoteOrBackslash(load8(data + pos_))) pos_ += 8;
      while (pos_ < n && kStringPlain.plain[static_cast<unsigned char>(data[pos_])]) ++pos_;
      if (pos_ > runStart) out.append(data + runStart, pos_ - runStart);
      if (pos_ >= n) fail("Unexpected end of JSON");
      const char c = data[pos_++];
      if (c == '"') return;
      // A backslash.
      if (pos_ >= n) fail("Unexpected end of JSON");
      const char e = data[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': parseUnicodeEscape(out); break;
        default: fail("Unknown escape sequence");
      }
    }
  }

  void enter() {
    if (++depth_ > kMaxDepth) fail("JSON nested too deeply");
  }

  void parseArray(JsonValue& out) {
    if (atEnd() || text_[pos_] != '[') fail("Expected '['");
    enter();
    ++pos_;
    Array& arr = out.v_.emplace<Array>();
    skipWs();
    if (!atEnd() && text_[pos_] == ']') {
      ++pos_;
      --depth_;
      return;
    }
    for (;;) {
      parseValue(arr.emplace_back());
      skipWs();
      if (atEnd()) fail("Unexpected end of JSON");
      const char c = text_[pos_++];
      if (c == ',') continue;
      if (c == ']') break;
      fail("Expected ',' or ']'");
    }
    --depth_;
  }

  void parseObject(JsonValue& out) {
    if (atEnd() || text_[pos_] != '{') fail("Expected '{'");
    enter();
    ++pos_;
    Object& obj = out.v_.emplace<Object>();
    skipWs();
    if (!atEnd() && text_[pos_] == '}') {
      ++pos_;
      --depth_;
      return;
    }
    std::string key;
    for (;;) {
      skipWs();
      if (atEnd()) fail("Unexpected end of JSON");
      if (text_[pos_] != '"') fail("Expected '\"'");
      key.clear();
      parseString(key);
      skipWs();
      if (atEnd()) fail("Unexpected end of JSON");
      if (text_[pos_] != ':') fail("Expected ':'");
      ++pos_;
      // Keys usually arrive sorted (our own writer sorts them): hint the end.
      // A repeated key gets the later value.
      auto it = obj.try_emplace(obj.end(), std::move(key));
      parseValue(it->second);
      skipWs();
      if (atEnd()) fail("Unexpected end of JSON");
      const char c = text_[pos_++];
      if (c == ',') continue;
      if (c == '}') break;
      fail("Expected ',' or '}'");
    }
    --depth_;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

const std::string& JsonValue::str() const {
  return isString() ? std::get<std::string>(v_) : sharedEmptyString();
}

const JsonValue& JsonValue::get(std::string_view key) const {
  if (!isObject()) return sharedNull();
  const Object& o = std::get<Object>(v_);
  auto it = o.find(key);
  return it == o.end() ? sharedNull() : it->second;
}

bool JsonValue::has(std::string_view key) const {
  if (!isObject()) return false;
  const Object& o = std::get<Object>(v_);
  return o.find(key) != o.end();
}

const JsonValue::Array& JsonValue::asArray() const {
  return isArray() ? std::get<Array>(v_) : sharedEmptyArray();
}

const JsonValue::Object& JsonValue::asObject() const {
  return isObject() ? std::get<Object>(v_) : sharedEmptyObject();
}

JsonValue& JsonValue::operator[](std::string_view key) {
  Object& o = asObjectMut();
  auto it = o.find(key);
  if (it != o.end()) return it->second;
  return o.emplace_hint(it, std::string(key), JsonValue())->second;
}

JsonValue::Array& JsonValue::asArrayMut() {
  if (!isArray()) v_.emplace<Array>();
  return std::get<Array>(v_);
}

JsonValue::Object& JsonValue::asObjectMut() {
  if (!isObject()) v_.emplace<Object>();
  return std::get<Object>(v_);
}

JsonValue& JsonValue::push(JsonValue v) {
  Array& a = asArrayMut();
  a.push_back(std::move(v));
  return a.back();
}

bool JsonValue::parse(std::string_view text, JsonValue& out, std::string* error) {
  try {
    Parser p(text);
    JsonValue v;
    p.parseValue(v);
    p.skipWs();
    if (!p.atEnd()) {
      out = std::move(v);
      if (error) *error = "Trailing characters after JSON value";
      return false;
    }
    out = std::move(v);
    return true;
  } catch (const JsonError& e) {
    if (error) *error = e.message;
    return false;
  } catch (const std::bad_alloc&) {
    if (error) *error = "Out of memory";
    return false;
  }
}

namespace {

// Output through a small local buffer: single bytes cost a store, not a
// std::string call each; long runs go straight to the string.
class Writer {
public:
  explicit Writer(std::string& out) : out_(out) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { flush(); }

  void put(char c) {
    if (n_ == sizeof buf_) flush();
    buf_[n_++] = c;
  }
  void write(const char* p, size_t len) {
    if (len > sizeof buf_ - n_) {
      flush();
      if (len > sizeof buf_ / 2) {
        out_.append(p, len);
        return;
      }
    }
    std::memcpy(buf_ + n_, p, len);
    n_ += len;
  }
  // Room for len bytes written through the returned pointer, then commit().
  char* reserve(size_t len) {
    if (len > sizeof buf_ - n_) flush();
    return buf_ + n_;
  }
  void commit(char* end) { n_ = static_cast<size_t>(end - buf_); }
  void spaces(int count) {
    while (count > 0) {
      const size_t chunk = std::min<size_t>(static_cast<size_t>(count), 64);
      char* p = reserve(chunk);
      std::memset(p, ' ', chunk);
      commit(p + chunk);
      count -= static_cast<int>(chunk);
    }
  }
  void flush() {
    if (n_) out_.append(buf_, n_);
    n_ = 0;
  }

private:
  std::string& out_;
  size_t n_ = 0;
  char buf_[4096];
};

void writeEscaped(Writer& w, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  w.put('"');
  const char* data = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const size_t runStart = i;
    while (i + 8 <= n) {
      const uint64_t word = load8(data + i);
      if (hasQuoteOrBackslash(word) || hasControl(word)) break;
      i += 8;
    }
    while (i < n && kEscape.plain[static_cast<unsigned char>(data[i])]) ++i;
    if (i > runStart) w.write(data + runStart, i - runStart);
    if (i >= n) break;
    const unsigned char c = static_cast<unsigned char>(data[i++]);
    switch (c) {
      case '"': w.write("\\\"", 2); break;
      case '\\': w.write("\\\\", 2); break;
      case '\b': w.write("\\b", 2); break;
      case '\t': w.write("\\t", 2); break;
      case '\n': w.write("\\n", 2); break;
      case '\f': w.write("\\f", 2); break;
      case '\r': w.write("\\r", 2); break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        w.write(esc, 6);
      }
    }
  }
  w.put('"');
}

} // namespace

void JsonValue::appendEscapedString(std::string& out, std::string_view text) {
  Writer w(out);
  writeEscaped(w, text);
}

// The writer proper; a member so it can see the storage.
struct JsonValue::Dumper {
  static void write(Writer& w, const JsonValue& value, bool pretty, int indent) {
    switch (value.kind()) {
      case Kind::Null: w.write("null", 4); return;
      case Kind::Bool:
        if (std::get<bool>(value.v_)) w.write("true", 4);
        else w.write("false", 5);
        return;
      case Kind::Number: {
        char* p = w.reserve(kNumberTextMax);
        w.commit(formatNumberTo(p, std::get<double>(value.v_)));
        return;
      }
      case Kind::String: writeEscaped(w, std::get<std::string>(value.v_)); return;
      case Kind::Array: {
        const Array& a = std::get<Array>(value.v_);
        if (a.empty()) {
          w.write("[]", 2);
          return;
        }
        w.put('[');
        bool first = true;
        for (const JsonValue& e : a) {
          if (!first) w.put(',');
          first = false;
          if (pretty) {
            w.put('\n');
            w.spaces(indent + 2);
          }
          write(w, e, pretty, indent + 2);
        }
        if (pretty) {
          w.put('\n');
          w.spaces(indent);
        }
        w.put(']');
        return;
      }
      case Kind::Object: {
        const Object& o = std::get<Object>(value.v_);
        if (o.empty()) {
          w.write("{}", 2);
          return;
        }
        w.put('{');
        bool first = true;
        for (const auto& [k, v] : o) {
          if (!first) w.put(',');
          first = false;
          if (pretty) {
            w.put('\n');
            w.spaces(indent + 2);
          }
          writeEscaped(w, k);
          if (pretty) w.write(": ", 2);
          else w.put(':');
          write(w, v, pretty, indent + 2);
        }
        if (pretty) {
          w.put('\n');
          w.spaces(indent);
        }
        w.put('}');
        return;
      }
    }
  }
};

void JsonValue::dumpInto(std::string& out, bool pretty, int indent) const {
  Writer w(out);
  Dumper::write(w, *this, pretty, indent);
}

std::string JsonValue::dump(bool pretty, int indent) const {
  std::string out;
  dumpInto(out, pretty, indent);
  return out;
}

} // namespace vl
