/*
 * Reads, writes and copies records by walking the field list of a TypeInfo, and words the errors
 * content loading reports. ReadAll pushes each key onto the context's path before it calls that
 * field's reader, so a failure is recorded with its place, and the found value is added while that
 * path is still in force. The context keeps one error, the first. Types are looked up by name
 * through accessors that registrars store before main.
 */
#include "platform/core/field.h"

#include <algorithm>
#include <map>

#include "platform/content/resources.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace rd {

bool ReadContext::Fail(std::string_view expected) {
  const bool first = error_.empty();
  FailAt(Path(), expected);
  // FailAt has just set the depth to SIZE_MAX, so this must follow it. A later failure leaves the
  // first error's depth alone.
  if (first) errorDepth_ = path_.size();
  return false;
}

bool ReadContext::FailAt(std::string path, std::string_view expected) {
  if (error_.empty()) {
    error_ = (path.empty() ? std::string() : path + ": ") + "expected " + std::string(expected);
    errorDepth_ = SIZE_MAX;
  }
  return false;
}

bool ReadContext::FailBelow(std::string_view relative, std::string_view expected) {
  std::string path = Path();
  // An index part joins without a dot: "clip" with "[2].time" gives "clip[2].time", with "keys" it
  // gives "clip.keys".
  if (!path.empty() && !relative.empty() && relative[0] != '[') path += '.';
  path += relative;
  return FailAt(std::move(path), expected);
}

bool ReadContext::Adopt(std::string message) {
  if (error_.empty()) {
    error_ = std::move(message);
    // Marks the text as complete: Message adds no file name in front and the Note functions leave
    // it unchanged.
    adopted_ = true;
  }
  return false;
}

bool ReadContext::FailInside(std::string message) {
  const std::string at = Path();
  std::string where = file_;
  if (!where.empty() && !at.empty()) where += ": ";
  where += at;
  return Adopt(std::move(message) + " (named at " + where + ")");
}

bool ReadContext::MayNote() const {
  // The text search keeps a second note off an error that already says what was found.
  return !error_.empty() && !adopted_ && errorDepth_ == path_.size() && error_.find(", found ") == std::string::npos;
}

void ReadContext::NoteFound(const Value& found) {
  if (!MayNote()) return;
  std::string what = found.Describe();
  if (found.IsString()) {
    std::string text = found.AsString().substr(0, 40);
    what = "the string \"" + text + (found.AsString().size() > 40 ? "...\"" : "\"");
  } else if (found.IsNumber() || found.IsBool()) {
    what += " (" + ToJson(found, -1) + ")";
  }
  error_ += ", found " + what;
}

void ReadContext::NoteMissing() {
  if (!MayNote()) return;
  error_ += ", found nothing";
}

std::string ReadContext::Message() const {
  if (adopted_ || file_.empty()) return error_;
  return file_ + ": " + error_;
}

std::string ReadContext::Path() const {
  size_t length = 0;
  for (const std::string& part : path_) length += part.size();
  std::string p;
  p.reserve(length);
  for (const std::string& part : path_) p += part;
  // Parts carry their own separators, so ".objects", "[3]", ".name" joins to "objects[3].name"
  // once the leading dot goes.
  if (!p.empty() && p[0] == '.') p.erase(0, 1);
  return p;
}

void ReadContext::Push(std::string_view member) { path_.emplace_back(member); }
void ReadContext::Pop() {
  if (!path_.empty()) path_.pop_back();
}

bool ReadContext::Enter(size_t limit, std::string_view what) {
  // A refused Enter leaves the count as it was, so it must not be paired with a Leave.
  if (nesting_ >= limit) return Fail(std::string(what) + " nested at most " + std::to_string(limit) + " deep");
  ++nesting_;
  return true;
}

Value WriteContext::ObjectName(const Object* o) const {
  if (!o) return Value();
  if (o->IsTemplate()) {
    if (Engine* e = Engine::CurrentOrNull()) {
      // A template without a known path falls through to its transform path.
      std::string path = e->resources().TemplatePath(o);
      if (!path.empty()) return Value("@" + path);
    }
  }
  return Value(o->transform().Path());
}

Value WriteContext::AssetName(const void* asset, std::string_view) const {
  if (!asset) return Value();
  if (Engine* e = Engine::CurrentOrNull()) return Value(e->resources().AssetPath(asset));
  return Value();
}

Value WriteObjectRef(const Object* o, const WriteContext& ctx) { return ctx.ObjectName(o); }

const FieldInfo* TypeInfo::Find(std::string_view field) const {
  for (const FieldInfo& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

// On failure, members read before the fault keep their new values in self.
bool TypeInfo::ReadAll(void* self, const Value& v, ReadContext& ctx) const {
  if (!v.IsObject()) {
    ctx.Fail(expected.empty() ? "an object" : expected);
    ctx.NoteFound(v);
    return false;
  }
  for (const auto& [key, value] : v.members()) {
    if (std::find(ignored.begin(), ignored.end(), key) != ignored.end()) continue;
    ScopedPath p(ctx, "." + key);
    const FieldInfo* f = Find(key);
    if (!f) {
      std::string expected = "a field of " + (name.empty() ? std::string("this record") : name);
      if (!fields.empty()) {
        expected += " (";
        for (size_t i = 0; i < fields.size() && i < 12; ++i) expected += (i ? ", " : "") + fields[i].name;
        if (fields.size() > 12) expected += ", ...";
        expected += ")";
      }
      return ctx.Fail(expected + ", found '" + key + "'");
    }
    // A value that is not an array passes here and is left to the field's reader to refuse.
    if (value.IsArray() && (value.size() < f->minItems || value.size() > f->maxItems)) {
      std::string count = f->maxItems == SIZE_MAX ? std::to_string(f->minItems) + " or more"
                          : f->minItems == 0      ? "at most " + std::to_string(f->maxItems)
                                                  : std::to_string(f->minItems) + " to " + std::to_string(f->maxItems);
      return ctx.Fail("an array of " + count + " items, found " + std::to_string(value.size()));
    }
    // A reader can return false because of an error recorded earlier elsewhere, as object
    // references do; this value must not be noted on that one.
    const bool failedBefore = ctx.Failed();
    if (!f->read(self, value, ctx)) {
      if (!failedBefore) ctx.NoteFound(value);
      return false;
    }
  }
  for (const FieldInfo& f : fields)
    if (f.required && !v.Find(f.name)) {
      ScopedPath p(ctx, "." + f.name);
      ctx.Fail(f.expected);
      ctx.NoteMissing();
      return false;
    }
  // Checks come after the required test, so they can count on required members having been read.
  for (const auto& check : checks)
    if (!check(self, ctx)) return false;
  return true;
}

// Members come out in the order the fields were declared, inherited ones where Inherit was called.
Value TypeInfo::WriteAll(const void* self, const WriteContext& ctx, bool hashedOnly) const {
  Value out = Value::MakeObject();
  for (const FieldInfo& f : fields)
    if (f.write && (!hashedOnly || f.hashed)) out.members().emplace_back(f.name, f.write(self, ctx));
  return out;
}

void TypeInfo::CopyAll(void* self, const void* from, CopyContext& ctx) const {
  for (const FieldInfo& f : fields)
    if (f.copy) f.copy(self, from, ctx);
}

namespace {
// Name -> accessor, filled by static registrars before main; lives for the
// process. std::map keeps Names() sorted for help texts.
std::map<std::string, TypeRegistry::Accessor, std::less<>>& Registry() {
  // Built on first call, so registrars in other source files can run in any order.
  static std::map<std::string, TypeRegistry::Accessor, std::less<>> registry;
  return registry;
}
}  // namespace

// Registering a name again replaces its accessor. Storing the accessor without calling it puts off
// building the type's description.
void TypeRegistry::Register(std::string_view name, Accessor accessor) { Registry()[std::string(name)] = accessor; }

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto it = Registry().find(name);
  // Calling the accessor may build the description on first use; the pointer refers to what the
  // accessor returns, not to the map.
  return it == Registry().end() ? nullptr : &it->second();
}

std::vector<std::string> TypeRegistry::Names() {
  std::vector<std::string> names;
  for (const auto& [n, a] : Registry()) names.push_back(n);
  return names;
}

}  // namespace rd
