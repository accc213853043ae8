#include "platform/content/content_loader.h"

#include <functional>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/value.h"

namespace rd {
namespace {

const char* const kEntryKeys = "name, active, layer, position, rotation, scale, components, children, template";

class FileContext final : public ReadContext {
 public:
  FileContext(Engine& engine, bool isTemplate) : engine_(engine), isTemplate_(isTemplate) {}

  void ResolveObject(std::string_view text, std::function<void(Object*)> assign) override {
    if (!text.empty() && text[0] == '@') {
      std::string error;
      Object* t = engine_.resources().LoadTemplate(text.substr(1), &error);
      if (!t) {
        Fail("a template path (" + error + ")");
        return;
      }
      assign(t);
      return;
    }
    pending_.push_back({std::string(text), std::move(assign), Path()});
  }

  const void* LoadAsset(std::string_view kind, std::string_view path) override {
    std::string error;
    if (!path.empty() && path[0] == '@') path.remove_prefix(1);
    const void* asset = nullptr;
    if (kind == "clip") asset = engine_.resources().LoadClip(path, &error);
    else if (kind == "texture") asset = engine_.resources().LoadTexture(path, &error);
    else error = "no loader for " + std::string(kind);
    if (!asset) Fail("a " + std::string(kind) + " resource path (" + error + ")");
    return asset;
  }

  // Resolves every reference once all objects of the file exist.
  bool ResolvePending(const std::vector<ObjectTree>& trees) {
    for (Pending& p : pending_) {
      if (Failed()) return false;
      Object* found = Lookup(p.text, trees);
      if (!found) {
        FailAt(p.path, isTemplate_ ? "a path inside this template or the name of one of its objects, found '" + p.text + "'"
                                   : "the path or name of an object of this scene, found '" + p.text + "'");
        return false;
      }
      p.assign(found);
    }
    pending_.clear();
    return !Failed();
  }

 private:
  struct Pending {
    std::string text;
    std::function<void(Object*)> assign;
    std::string path;
  };

  Object* Lookup(const std::string& text, const std::vector<ObjectTree>& trees) const {
    std::string_view first = text;
    std::string_view rest;
    if (auto slash = text.find('/'); slash != std::string::npos) {
      first = std::string_view(text).substr(0, slash);
      rest = std::string_view(text).substr(slash + 1);
    }
    if (isTemplate_ && !trees.empty()) {
      // Relative to the template's root first ("Turret/Barrel").
      if (Transform* t = trees[0].root->transform().Find(text)) return &t->object();
    }
    for (const ObjectTree& tree : trees)
      if (tree.root->name() == first)
        if (Transform* t = tree.root->transform().Find(rest)) return &t->object();
    if (rest.empty()) {
      for (const ObjectTree& tree : trees) {
        if (tree.root->name() == text) return tree.root.get();
        for (const auto& d : tree.descendants)
          if (d->name() == text) return d.get();
      }
    }
    // Objects kept from an earlier scene; the rest of the running scene is
    // about to be unloaded, and a reference to it would silently go null.
    if (!isTemplate_)
      if (Object* o = engine_.Find(text); o && o->transform().root()->object().keepAcrossLoads()) return o;
    return nullptr;
  }

  Engine& engine_;
  bool isTemplate_;
  std::vector<Pending> pending_;
};

Component* ExactComponent(Object& o, const TypeInfo& type) {
  for (const auto& c : o.components())
    if (&c->Type() == &type) return c.get();
  return nullptr;
}

bool ReadComponents(Object& o, const Value& v, FileContext& ctx) {
  ScopedPath p(ctx, ".components");
  if (!v.IsObject()) return ctx.Fail("an object of component types and their fields");
  for (const auto& [typeName, fields] : v.members()) {
    ScopedPath tp(ctx, "." + typeName);
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type || !type->create) return ctx.Fail("a known component type, found '" + typeName + "'");
    if (!fields.IsObject()) return ctx.Fail("an object of fields");
    Component* c = ExactComponent(o, *type);
    if (!c) c = o.AddComponent(*type);
    Value designer = Value::MakeObject();
    for (const auto& [key, value] : fields.members()) {
      if (key == "enabled") {
        ScopedPath ep(ctx, ".enabled");
        if (!value.IsBool()) return ctx.Fail("true or false");
        c->SetEnabled(value.AsBool());
      } else {
        designer.members().emplace_back(key, value);
      }
    }
    // ReadAll pushes each field's name itself.
    if (!type->ReadAll(c, designer, ctx)) return false;
  }
  return true;
}

// How deep "children" may nest in one file, counting the top entry as 1.
// Building, copying and posing a tree all recurse per level; real content
// nests a few levels, and a file of thousands must fail with a message, not
// a stack overflow.
constexpr int kMaxTreeDepth = 64;

bool BuildEntry(Engine& engine, const Value& e, ObjectTree& tree, Object* parent, FileContext& ctx,
                bool allowTemplate, int depth = 1) {
  if (depth > kMaxTreeDepth)
    return ctx.Fail("children nested at most " + std::to_string(kMaxTreeDepth) + " levels deep");
  if (!e.IsObject()) return ctx.Fail("an object entry");
  Object* o = nullptr;
  if (const Value* t = e.Find("template")) {
    ScopedPath tp(ctx, ".template");
    if (!allowTemplate) return ctx.Fail("no 'template' key inside a template file");
    if (!t->IsString()) return ctx.Fail("a template path");
    std::string error;
    Object* original = engine.resources().LoadTemplate(t->AsString(), &error);
    if (!original) return ctx.Fail("a template path (" + error + ")");
    ObjectTree copy = ContentLoader::Copy(*original);
    o = copy.root.get();
    if (parent) {
      o->transform().SetParent(&parent->transform(), false);
      tree.descendants.push_back(std::move(copy.root));
    } else {
      tree.root = std::move(copy.root);
    }
    for (auto& d : copy.descendants) tree.descendants.push_back(std::move(d));
  } else {
    auto owned = std::make_unique<Object>();
    o = owned.get();
    if (parent) {
      o->transform().SetParent(&parent->transform(), false);
      tree.descendants.push_back(std::move(owned));
    } else {
      tree.root = std::move(owned);
    }
  }

  for (const auto& [key, value] : e.members()) {
    ScopedPath kp(ctx, "." + key);
    if (key == "template") continue;
    if (key == "name") {
      if (!value.IsString()) return ctx.Fail("a string");
      o->SetName(value.AsString());
    } else if (key == "active") {
      if (!value.IsBool()) return ctx.Fail("true or false");
      o->SetActive(value.AsBool());
    } else if (key == "layer") {
      if (!value.IsInt() || value.AsInt() < 0 || value.AsInt() > 31) return ctx.Fail("a layer number from 0 to 31");
      o->SetLayer(static_cast<int>(value.AsInt()));
    } else if (key == "position" || key == "rotation" || key == "scale") {
      glm::vec3 v;
      if (!FieldTraits<glm::vec3>::Read(value, v, ctx)) return false;
      if (key == "position") o->transform().SetLocalPosition(v);
      else if (key == "rotation") o->transform().SetLocalEulerAngles(v);
      else o->transform().SetLocalScale(v);
    } else if (key == "components") {
      // Read after the children exist, so references to them resolve; see below.
    } else if (key == "children") {
      if (!value.IsArray()) return ctx.Fail("an array of object entries");
      for (size_t i = 0; i < value.size(); ++i) {
        ScopedPath cp(ctx, IndexPart(i));
        if (!BuildEntry(engine, value[i], tree, o, ctx, allowTemplate, depth + 1)) return false;
      }
    } else {
      return ctx.Fail(std::string("one of ") + kEntryKeys + ", found '" + key + "'");
    }
  }
  if (const Value* comps = e.Find("components")) return ReadComponents(*o, *comps, ctx);
  return true;
}

bool ReadFile(Engine& engine, const std::filesystem::path& file, Value& out, std::string& error) {
  std::string text;
  if (!engine.resources().ReadText(file, text, &error)) return false;
  std::string parseError;
  if (!ParseJson(text, out, parseError)) {
    error = file.string() + ": " + parseError;
    return false;
  }
  return true;
}

}  // namespace

bool ContentLoader::LoadScene(Engine& engine, const std::filesystem::path& file, std::vector<ObjectTree>& out,
                              std::string& error) {
  Value doc;
  if (!ReadFile(engine, file, doc, error)) return false;
  FileContext ctx(engine, false);
  std::vector<ObjectTree> trees;
  const Value* objects = doc.IsObject() ? doc.Find("objects") : nullptr;
  if (!objects || !objects->IsArray()) {
    error = file.string() + ": expected an object with an \"objects\" array";
    return false;
  }
  for (const auto& [key, value] : doc.members())
    if (key != "objects" && key != "comment") {
      error = file.string() + ": " + key + ": expected only \"objects\" (and \"comment\") at the top level";
      return false;
    }
  for (size_t i = 0; i < objects->size(); ++i) {
    ScopedPath p(ctx, "objects[" + std::to_string(i) + "]");
    ObjectTree tree;
    bool ok = BuildEntry(engine, (*objects)[i], tree, nullptr, ctx, true);
    if (tree.root) trees.push_back(std::move(tree));
    if (!ok) break;
  }
  if (!ctx.Failed()) ctx.ResolvePending(trees);
  if (ctx.Failed()) {
    error = file.string() + ": " + ctx.error();
    return false;
  }
  out = std::move(trees);
  return true;
}

bool ContentLoader::LoadTemplate(Engine& engine, const std::filesystem::path& file, const std::string& resourcePath,
                                 ObjectTree& out, std::string& error) {
  Value doc;
  if (!ReadFile(engine, file, doc, error)) return false;
  FileContext ctx(engine, true);
  std::vector<ObjectTree> trees(1);
  bool ok = BuildEntry(engine, doc, trees[0], nullptr, ctx, true);
  if (ok && !trees[0].root) ok = ctx.Fail("an object entry");
  if (ok) ctx.ResolvePending(trees);
  if (ctx.Failed()) {
    error = file.string() + ": " + ctx.error();
    return false;
  }
  out = std::move(trees[0]);
  return true;
}

namespace {

void CopyObjects(const Object& src, Object* parent, ObjectTree& out, CopyContext& ctx,
                 std::vector<std::pair<const Object*, Object*>>& pairs) {
  auto copy = std::make_unique<Object>(src.name());
  Object* o = copy.get();
  o->SetActive(src.activeSelf());
  o->SetLayer(src.layer());
  o->transform().SetLocalPosition(src.transform().localPosition());
  o->transform().SetLocalRotation(src.transform().localRotation());
  o->transform().SetLocalScale(src.transform().localScale());
  ctx.Map(&src, o);
  pairs.emplace_back(&src, o);
  if (parent) {
    o->transform().SetParent(&parent->transform(), false);
    out.descendants.push_back(std::move(copy));
  } else {
    out.root = std::move(copy);
  }
  for (Transform* child : src.transform().children()) CopyObjects(child->object(), o, out, ctx, pairs);
}

}  // namespace

ObjectTree ContentLoader::Copy(const Object& original) {
  ObjectTree out;
  CopyContext ctx;
  std::vector<std::pair<const Object*, Object*>> pairs;
  CopyObjects(original, nullptr, out, ctx, pairs);
  std::vector<std::pair<const Component*, Component*>> comps;
  for (auto& [src, dst] : pairs) {
    for (const auto& c : src->components()) {
      const TypeInfo& type = c->Type();
      if (!type.create) continue;
      std::unique_ptr<Component> copy = type.create();
      copy->SetEnabled(c->enabled());
      Component* raw = copy.get();
      dst->Attach(std::move(copy));
      ctx.Map(c.get(), raw);
      comps.emplace_back(c.get(), raw);
    }
  }
  for (auto& [src, dst] : comps) src->Type().CopyAll(dst, src, ctx);
  return out;
}

}  // namespace rd
