#include "platform/core/value.h"

#include <cmath>
#include <cstring>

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

Value FromJson(const ordered_json& j) {
  switch (j.type()) {
    case ordered_json::value_t::null: return Value();
    case ordered_json::value_t::boolean: return Value(j.get<bool>());
    case ordered_json::value_t::number_integer: return Value(j.get<int64_t>());
    case ordered_json::value_t::number_unsigned: {
      // Above int64 the number is kept as a float rather than wrapped negative.
      uint64_t u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
      return Value(static_cast<int64_t>(u));
    }
    case ordered_json::value_t::number_float: return Value(j.get<double>());
    case ordered_json::value_t::string: return Value(j.get<std::string>());
    case ordered_json::value_t::array: {
      Value v = Value::MakeArray();
      for (const auto& item : j) v.Push(FromJson(item));
      return v;
    }
    case ordered_json::value_t::object: {
      Value v = Value::MakeObject();
      for (auto it = j.begin(); it != j.end(); ++it) v.members().emplace_back(it.key(), FromJson(it.value()));
      return v;
    }
    default: return Value();
  }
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
  try {
    out = FromJson(ordered_json::parse(text.begin(), text.end()));
    return true;
  } catch (const ordered_json::parse_error& e) {
    std::string what = e.what();
    // The library's message leads with its own id; keep only the reason.
    if (auto pos = what.find(": "); pos != std::string::npos) what = what.substr(pos + 2);
    error = "not valid JSON at " + Where(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + what;
    return false;
  } catch (const ordered_json::exception& e) {
    // Not a syntax error but still bad text (a number too large for a
    // double). The library gives no position; the number it quotes finds it.
    std::string what = e.what();
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    std::string where;
    if (auto open = what.find('\''), close = what.rfind('\''); open != std::string::npos && close > open)
      if (auto at = text.find(what.substr(open + 1, close - open - 1)); at != std::string_view::npos)
        where = " at " + Where(text, at);
    error = "not valid JSON" + where + ": " + what;
    return false;
  }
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
