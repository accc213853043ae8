// A small ordered tree of plain values (null, bool, number, string, array,
// object): the form in which content files reach the field registry and in
// which `--dump` and the state hash see component fields. It exists so that no
// game header needs the JSON library; the parser and writer live in
// value_json.cpp. Object members keep their file order, because dumps are
// compared as text and designers read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rd {

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Int, Float, String, Array, Object };
  using Member = std::pair<std::string, Value>;

  Value() = default;
  Value(bool b) : kind_(Kind::Bool), int_(b ? 1 : 0) {}
  Value(int i) : kind_(Kind::Int), int_(i) {}
  Value(int64_t i) : kind_(Kind::Int), int_(i) {}
  Value(uint32_t i) : kind_(Kind::Int), int_(i) {}
  Value(double d) : kind_(Kind::Float), float_(d) {}
  Value(float f) : kind_(Kind::Float), float_(f) {}
  Value(const char* s) : kind_(Kind::String), string_(s) {}
  Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
  Value(std::string_view s) : kind_(Kind::String), string_(s) {}

  static Value MakeArray() { Value v; v.kind_ = Kind::Array; return v; }
  static Value MakeObject() { Value v; v.kind_ = Kind::Object; return v; }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
  bool IsInt() const { return kind_ == Kind::Int; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsObject() const { return kind_ == Kind::Object; }

  bool AsBool() const { return int_ != 0; }
  int64_t AsInt() const { return kind_ == Kind::Float ? static_cast<int64_t>(float_) : int_; }
  double AsDouble() const { return kind_ == Kind::Float ? float_ : static_cast<double>(int_); }
  const std::string& AsString() const { return string_; }

  // Arrays.
  size_t size() const { return kind_ == Kind::Object ? members_.size() : items_.size(); }
  const Value& operator[](size_t i) const { return items_[i]; }
  Value& operator[](size_t i) { return items_[i]; }
  const std::vector<Value>& items() const { return items_; }
  Value& Push(Value v) { items_.push_back(std::move(v)); return items_.back(); }

  // Objects. Find returns nullptr when the key is absent.
  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);
  // Set replaces an existing member in place, else appends.
  Value& Set(std::string_view key, Value v);
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }

  // A one-word description used in error texts: "a number", "an array"...
  static const char* Describe(Kind k);
  const char* Describe() const { return Describe(kind_); }

  bool operator==(const Value& other) const;

 private:
  Kind kind_ = Kind::Null;
  int64_t int_ = 0;
  double float_ = 0;
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

// How many arrays and objects a JSON text may nest. Content nests a handful
// of levels; the cap keeps every walk over a parsed Value (hashing, writing,
// comparing, the readers built on it) far from the end of the call stack.
inline constexpr size_t kMaxJsonDepth = 256;

// JSON text <-> Value. ParseJson returns false and fills `error` with the
// line, column and reason; it never throws. Text nested deeper than
// kMaxJsonDepth is refused like a syntax error. A key repeated within one
// object keeps its first place and takes its last value.
bool ParseJson(std::string_view text, Value& out, std::string& error);
std::string ToJson(const Value& v, int indent = 2);

// FNV-1a over a value's canonical text; used for state hashes.
uint64_t HashValue(const Value& v, uint64_t seed = 1469598103934665603ull);

}  // namespace rd
