#include "platform/core/value.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace rd {

const Value* Value::Find(std::string_view key) const {
  for (const auto& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Value* Value::Find(std::string_view key) {
  for (auto& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Value& Value::Set(std::string_view key, Value v) {
  if (kind_ == Kind::Null) kind_ = Kind::Object;
  if (Value* existing = Find(key)) {
    *existing = std::move(v);
    return *existing;
  }
  members_.emplace_back(std::string(key), std::move(v));
  return members_.back().second;
}

const char* Value::Describe(Kind k) {
  switch (k) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::Int: return "an integer";
    case Kind::Float: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  return "?";
}

bool Value::operator==(const Value& o) const {
  if (IsNumber() && o.IsNumber()) return AsDouble() == o.AsDouble();
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return int_ == o.int_;
    case Kind::String: return string_ == o.string_;
    case Kind::Array: return items_ == o.items_;
    case Kind::Object: return members_ == o.members_;
    default: return false;
  }
}

namespace {

using nlohmann::ordered_json;

// Builds a Value straight from the parser's events, with an explicit stack of
// open containers. Converting the library's own tree instead would recurse
// once per nesting level, and a 42 KB file of brackets is enough to overflow
// the call stack that way. Depth is capped as well, so that a Value handed to
// the recursive walkers (ToJson, HashValue, ==) can never be too deep for them.
class ValueBuilder {
 public:
  using Json = ordered_json;

  explicit ValueBuilder(Value& root) : root_(root) {}

  bool null() { return Add(Value()); }
  bool boolean(bool b) { return Add(Value(b)); }
  bool number_integer(Json::number_integer_t i) { return Add(Value(static_cast<int64_t>(i))); }
  bool number_unsigned(Json::number_unsigned_t u) {
    // Above int64 the number is kept as a float rather than wrapped negative.
    if (u > static_cast<uint64_t>(INT64_MAX)) return Add(Value(static_cast<double>(u)));
    return Add(Value(static_cast<int64_t>(u)));
  }
  bool number_float(Json::number_float_t d, const Json::string_t&) { return Add(Value(d)); }
  bool string(Json::string_t& s) { return Add(Value(std::move(s))); }
  bool binary(Json::binary_t&) { return Add(Value()); }  // JSON text has no binary values
  bool start_object(std::size_t) { return Open(Value::MakeObject()); }
  bool start_array(std::size_t) { return Open(Value::MakeArray()); }
  bool key(Json::string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    failed_ = true;
    failedAt_ = position;
    message_ = e.what();
    syntax_ = dynamic_cast<const Json::parse_error*>(&e) != nullptr;
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  bool failed() const { return failed_; }
  std::size_t failedAt() const { return failedAt_; }
  const std::string& message() const { return message_; }
  bool syntax() const { return syntax_; }

 private:
  // The slot a finished value goes to: the root, the open array, or the open
  // object under the last key. Pointers in open_ stay valid because only the
  // innermost open container grows.
  Value* Place(Value v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Value& parent = *open_.back();
    if (parent.IsArray()) return &parent.Push(std::move(v));
    // A repeated key keeps its first place and takes the last value, as the
    // library's own reader does: the writer can only write one of them, and
    // Find would otherwise see the first value while a dump showed the last.
    auto [slot, fresh] = keys_.back().try_emplace(key_, parent.members().size());
    if (!fresh) {
      Value& existing = parent.members()[slot->second].second;
      existing = std::move(v);
      return &existing;
    }
    parent.members().emplace_back(std::move(key_), std::move(v));
    return &parent.members().back().second;
  }
  bool Add(Value v) {
    Place(std::move(v));
    return true;
  }
  bool Open(Value container) {
    if (open_.size() >= kMaxJsonDepth) {
      tooDeep_ = true;
      return false;
    }
    open_.push_back(Place(std::move(container)));
    keys_.emplace_back();
    return true;
  }
  bool Close() {
    open_.pop_back();
    keys_.pop_back();
    return true;
  }

  Value& root_;
  std::vector<Value*> open_;
  // Per open container (empty for arrays): member index by key, so a repeated
  // key is found without a scan that would make a wide object quadratic.
  std::vector<std::unordered_map<std::string, size_t>> keys_;
  std::string key_;
  bool tooDeep_ = false;
  bool failed_ = false;
  bool syntax_ = false;
  std::size_t failedAt_ = 0;
  std::string message_;
};

// Where the text first opens more than kMaxJsonDepth containers; only asked
// after the builder refused, so the text is known to get that deep. Brackets
// inside strings do not count.
size_t TooDeepAt(std::string_view text) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

ordered_json ToNl(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Bool: return v.AsBool();
    case Value::Kind::Int: return v.AsInt();
    case Value::Kind::Float: {
      double d = v.AsDouble();
      if (!std::isfinite(d)) return d > 0 ? "inf" : (d < 0 ? "-inf" : "nan");
      return d;
    }
    case Value::Kind::String: return v.AsString();
    case Value::Kind::Array: {
      ordered_json a = ordered_json::array();
      for (const auto& item : v.items()) a.push_back(ToNl(item));
      return a;
    }
    case Value::Kind::Object: {
      ordered_json o = ordered_json::object();
      for (const auto& [k, m] : v.members()) o[k] = ToNl(m);
      return o;
    }
  }
  return nullptr;
}

// Line and column of a byte offset, for parse errors a designer can act on.
std::string Where(std::string_view text, size_t offset) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') { ++line; col = 1; } else { ++col; }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

bool ParseJson(std::string_view text, Value& out, std::string& error) {
  Value parsed;
  ValueBuilder builder(parsed);
  // sax_parse reports faults to the builder rather than throwing.
  if (ordered_json::sax_parse(text.begin(), text.end(), &builder)) {
    out = std::move(parsed);
    return true;
  }
  if (builder.tooDeep()) {
    error = "not valid JSON at " + Where(text, TooDeepAt(text)) + ": nested deeper than " +
            std::to_string(kMaxJsonDepth) + " arrays and objects";
    return false;
  }
  std::string what = builder.message();
  if (builder.syntax()) {
    // The library's message leads with its own id and position; keep only the reason.
    if (auto pos = what.find(": "); pos != std::string::npos) what = what.substr(pos + 2);
  } else if (auto pos = what.find("] "); pos != std::string::npos) {
    // Not a syntax error but still bad text (a number too large for a double).
    what = what.substr(pos + 2);
  }
  const size_t at = builder.failedAt();
  error = "not valid JSON at " + Where(text, at > 0 ? at - 1 : 0) + ": " + what;
  return false;
}

std::string ToJson(const Value& v, int indent) { return ToNl(v).dump(indent); }

uint64_t HashValue(const Value& v, uint64_t h) {
  auto mix = [&h](const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) { h ^= p[i]; h *= 1099511628211ull; }
  };
  auto kind = static_cast<uint8_t>(v.IsNumber() ? Value::Kind::Float : v.kind());
  mix(&kind, 1);
  switch (v.kind()) {
    case Value::Kind::Null: break;
    case Value::Kind::Bool: { bool b = v.AsBool(); mix(&b, 1); break; }
    case Value::Kind::Int:
    case Value::Kind::Float: {
      // Integers and floats of equal value hash alike, and -0 is 0.
      double d = v.AsDouble();
      if (d == 0) d = 0;
      mix(&d, sizeof d);
      break;
    }
    case Value::Kind::String: mix(v.AsString().data(), v.AsString().size()); break;
    case Value::Kind::Array:
      for (const auto& item : v.items()) h = HashValue(item, h);
      break;
    case Value::Kind::Object:
      for (const auto& [k, m] : v.members()) {
        mix(k.data(), k.size());
        h = HashValue(m, h);
      }
      break;
  }
  return h;
}

}  // namespace rd
