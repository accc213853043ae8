/*
 * Renders host calls as one-line text, boxing each argument's form by its type, and reduces the
 * sign-in answer to a plain bool.
 */
#include "platform/host/host_bridge.h"

#include <cstdio>

namespace rd {
namespace {

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Where char is signed, UTF-8 bytes above 0x7f are negative and would pass the test below
    // 0x20; unsigned, they are kept as they are.
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7f) {
      // Share texts may hold line breaks; a log entry stays one line.
      char buf[8];
      // A line feed becomes \x0a, four characters plus the null, so the buffer suffices.
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ToString(const HostValue& v) {
  struct {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(const std::string& s) const { return Quote(s); }
  } visitor;
  return std::visit(visitor, v);
}

}  // namespace

std::string ToString(const HostCall& call) {
  std::string out = call.method + "(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (i) out += ", ";
    out += ToString(call.args[i]);
  }
  return out + ")";
}

// Any answer not holding a bool, even the int 1, counts as signed out.
bool HostBridge::IsLogin() {
  HostValue answer = Invoke({"isLogin", {}});
  const bool* b = std::get_if<bool>(&answer);
  return b && *b;
}

}  // namespace rd
