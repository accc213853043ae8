/*
 * Turns parsed JSON entries into trees of objects and components, and copies finished trees.
 * BuildEntry makes an object, hands it to its tree, reads the entry's fields and children, and
 * reads the components last. References to other objects in the file are only queued in the
 * FileContext on the way; ResolvePending looks them up once the whole file is built. An entry with
 * a template goes through the resource cache, which may load another file, and starts from a Copy
 * of the result. Failures are recorded in the context, and the caller gets trees only when it
 * holds none.
 */
#include "platform/content/content_loader.h"

#include <functional>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/field_document.h"
#include "platform/core/value.h"

namespace rd {
namespace {

// Scenes hold a level's layout and a few hundred entries; templates one
// object tree. The bounds are far above any shipped file and keep a stray
// export from taking the game's memory before a word of it is checked.
constexpr DocumentFormat kSceneFormat{"a scene file", size_t{4} << 20};
constexpr DocumentFormat kTemplateFormat{"a template file", size_t{1} << 20};

// Lives for the load of one file. It gathers that file's errors and its unresolved references;
// isTemplate_ decides where Lookup may search and how a failed reference is worded.
class FileContext final : public ReadContext {
 public:
  FileContext(Engine& engine, const std::filesystem::path& file, bool isTemplate)
      : engine_(engine), isTemplate_(isTemplate) {
    SetFile(file.string());
  }

  // The template at `path`, or null with the error recorded: a template
  // that cannot be found is this file's fault, a broken one is its own.
  Object* Template(std::string_view path) {
    std::string error;
    bool broken = false;
    Object* t = engine_.resources().LoadTemplate(path, &error, &broken);
    if (t) return t;
    if (broken) FailInside(std::move(error));
    else Fail("a template path (" + error + ")");
    return nullptr;
  }

  // A leading '@' names a template, so "@PrefabList/Tower" is resolved at once and the field
  // points at the cached template itself, not at a copy. Other text names an object that may not
  // be built yet and has to wait.
  void ResolveObject(std::string_view text, std::function<void(Object*)> assign) override {
    if (!text.empty() && text[0] == '@') {
      if (Object* t = Template(text.substr(1))) assign(t);
      return;
    }
    // The path is stored now because the scopes that make it up have ended by the time
    // ResolvePending runs, and its error must still point at the field.
    pending_.push_back({std::string(text), std::move(assign), Path()});
  }

  // The '@' is optional for assets: "@Sounds/Hit" and "Sounds/Hit" load the same path. Null means
  // that an error has been recorded.
  const void* LoadAsset(std::string_view kind, std::string_view path) override {
    std::string error;
    if (!path.empty() && path[0] == '@') path.remove_prefix(1);
    const void* asset = nullptr;
    bool broken = false;
    // Only the material loader tells a broken file from a missing one. For clips and textures
    // broken stays false, so each failure is reported as a bad path in this file.
    if (kind == "clip") asset = engine_.resources().LoadClip(path, &error);
    else if (kind == "texture") asset = engine_.resources().LoadTexture(path, &error);
    else if (kind == "material") asset = engine_.resources().LoadMaterial(path, &error, &broken);
    else error = "no loader for " + std::string(kind);
    if (asset) return asset;
    if (broken) FailInside(std::move(error));
    else Fail("a " + std::string(kind) + " resource path (" + error + ")");
    return asset;
  }

  // Resolves every reference once all objects of the file exist.
  bool ResolvePending(const std::vector<ObjectTree>& trees) {
    for (Pending& p : pending_) {
      // Tested before each reference, so an error recorded while the previous one was assigned
      // stops the loop instead of being followed by more work.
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

  Engine& engine() { return engine_; }

 private:
  struct Pending {
    std::string text;
    std::function<void(Object*)> assign;
    std::string path;
  };

  // Returns the first hit: in a template the path below the root, then a root's name plus the path
  // below it, then a bare name anywhere in the trees, then, for scenes only, a kept object.
  // "Tower/Barrel" splits into first "Tower" and rest "Barrel", so it finds Barrel under the root
  // named Tower.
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
      // Names need not be unique. Trees are searched in order, each root before its descendants,
      // and the first match wins.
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

// Types are compared by the address of their TypeInfo, so a component of a derived type does not
// match. With several components of one type, the first is returned.
Component* ExactComponent(Object& o, const TypeInfo& type) {
  for (const auto& c : o.components())
    if (&c->Type() == &type) return c.get();
  return nullptr;
}

// Reuses the object's component of each named type, such as one copied from a template, and adds
// one only when it is absent. That is how a scene entry overrides a template's fields.
bool ReadComponents(Object& o, const Value& v, FileContext& ctx) {
  ScopedPath p(ctx, ".components");
  if (!v.IsObject()) return ctx.Fail("an object of component types and their fields");
  for (const auto& [typeName, fields] : v.members()) {
    ScopedPath tp(ctx, "." + typeName);
    const TypeInfo* type = TypeRegistry::Find(typeName);
    // A registered type without a create function cannot be instantiated, so it gets the same
    // error as an unknown name.
    if (!type || !type->create) return ctx.Fail("a known component type, found '" + typeName + "'");
    if (!fields.IsObject()) return ctx.Fail("an object of fields");
    Component* c = ExactComponent(o, *type);
    if (!c) c = o.AddComponent(*type);
    // "enabled" belongs to every component and not to a type's own fields, so it is applied here
    // and the rest is passed on. From {"enabled": false, "range": 15}, designer receives only
    // "range".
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

// One object entry while it is built: the object is made (fresh, or copied
// from its template) before the entry's fields are read into it.
struct EntryBuild {
  // Owns the object and takes in the children built below it; the pointers here own nothing and
  // are used only during the BuildEntry call that set them.
  ObjectTree* tree = nullptr;
  Object* object = nullptr;
  FileContext* ctx = nullptr;
  bool allowTemplate = true;
  int depth = 1;
};

bool BuildEntry(const Value& e, ObjectTree& tree, Object* parent, FileContext& ctx, bool allowTemplate, int depth);

// Maps the keys of an entry to actions on the object already made for it. "components" and
// "template" do nothing here because BuildEntry handles them itself, after and before this pass.
void DescribeEntry(Fields<EntryBuild>& f) {
  f.Named("an object entry").Expect("an object entry");
  f.Custom("name", [](EntryBuild& b, const Value& v, ReadContext& ctx) {
    if (!v.IsString()) return ctx.Fail("a string");
    b.object->SetName(v.AsString());
    return true;
  });
  f.Custom("active", [](EntryBuild& b, const Value& v, ReadContext& ctx) {
    if (!v.IsBool()) return ctx.Fail("true or false");
    b.object->SetActive(v.AsBool());
    return true;
  });
  f.Custom("layer", [](EntryBuild& b, const Value& v, ReadContext& ctx) {
    if (!v.IsInt() || v.AsInt() < 0 || v.AsInt() > 31) return ctx.Fail("a layer number from 0 to 31");
    b.object->SetLayer(static_cast<int>(v.AsInt()));
    return true;
  });
  f.Custom("position", [](EntryBuild& b, const Value& v, ReadContext& ctx) {
    // Read into a local first, so a malformed value leaves the object's transform as it was.
    glm::vec3 p;
    if (!FieldTraits<glm::vec3>::Read(v, p, ctx)) return false;
    b.object->transform().SetLocalPosition(p);
    return true;
  });
  f.Custom("rotation", [](EntryBuild& b, const Value& v, ReadContext& ctx) {
    glm::vec3 r;
    if (!FieldTraits<glm::vec3>::Read(v, r, ctx)) return false;
    b.object->transform().SetLocalEulerAngles(r);
    return true;
  });
  f.Custom("scale", [](EntryBuild& b, const Value& v, ReadContext& ctx) {
    glm::vec3 s;
    if (!FieldTraits<glm::vec3>::Read(v, s, ctx)) return false;
    b.object->transform().SetLocalScale(s);
    return true;
  });
  // Read after the children exist, so references to them resolve: see
  // BuildEntry.
  f.Custom("components", [](EntryBuild&, const Value&, ReadContext&) { return true; });
  f.Custom("children", [](EntryBuild& b, const Value& v, ReadContext& ctx) {
    if (!v.IsArray()) return ctx.Fail("an array of object entries");
    for (size_t i = 0; i < v.size(); ++i) {
      ScopedPath cp(ctx, IndexPart(i));
      // Children go into the same tree with this object as parent, one level deeper, whether or
      // not this object came from a template.
      if (!BuildEntry(v[i], *b.tree, b.object, *b.ctx, b.allowTemplate, b.depth + 1)) return false;
    }
    return true;
  });
  // Read first of all, since the template is what the other fields change.
  f.Custom("template", [](EntryBuild&, const Value&, ReadContext&) { return true; });
}

const TypeInfo& EntryType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<EntryBuild>(DescribeEntry);
  return type;
}

bool BuildEntry(const Value& e, ObjectTree& tree, Object* parent, FileContext& ctx, bool allowTemplate, int depth) {
  // Level 64 is still accepted and level 65 fails. A template file loaded on the way starts its
  // own count at 1.
  if (depth > kMaxTreeDepth)
    return ctx.Fail("children nested at most " + std::to_string(kMaxTreeDepth) + " levels deep");
  if (!e.IsObject()) return ctx.Fail("an object entry");
  ObjectTree made;
  if (const Value* t = e.Find("template")) {
    ScopedPath tp(ctx, ".template");
    if (!allowTemplate) return ctx.Fail("no 'template' key inside a template file");
    if (!t->IsString()) return ctx.Fail("a template path");
    Object* original = ctx.Template(t->AsString());
    // Template has already recorded the error, so a second Fail is not needed.
    if (!original) return false;
    // The cached template is shared by all its users; the entry's fields must change a copy.
    made = ContentLoader::Copy(*original);
  } else {
    made.root = std::make_unique<Object>();
  }
  Object* o = made.root.get();
  if (parent) {
    o->transform().SetParent(&parent->transform(), false);
    // Ownership moves to the tree before any field is read, while o stays valid because the object
    // itself does not move. Adding the parent before its children keeps descendants in the order
    // that ObjectTree promises.
    tree.descendants.push_back(std::move(made.root));
  } else {
    tree.root = std::move(made.root);
  }
  // A template's own descendants follow its root. For a template T with child C placed under P,
  // the list gains T, then C, then the children this entry adds.
  for (auto& d : made.descendants) tree.descendants.push_back(std::move(d));

  EntryBuild build{&tree, o, &ctx, allowTemplate, depth};
  if (!EntryType().ReadAll(&build, e, ctx)) return false;
  if (const Value* comps = e.Find("components")) return ReadComponents(*o, *comps, ctx);
  return true;
}

// A scene file while it is built: its entries become trees in file order.
struct SceneBuild {
  FileContext* ctx = nullptr;
  std::vector<ObjectTree> trees;
};

void DescribeScene(Fields<SceneBuild>& f) {
  f.Named("a scene").Expect("an object with an \"objects\" array").Ignore("comment");
  f.Custom("objects", [](SceneBuild& s, const Value& v, ReadContext& ctx) {
     if (!v.IsArray()) return ctx.Fail("an array of object entries");
     for (size_t i = 0; i < v.size(); ++i) {
       ScopedPath p(ctx, IndexPart(i));
       ObjectTree tree;
       const bool ok = BuildEntry(v[i], tree, nullptr, *s.ctx, true, 1);
       // Kept even after a failure, but LoadScene then discards all the trees together, so no
       // partial scene gets out.
       if (tree.root) s.trees.push_back(std::move(tree));
       if (!ok) return false;
     }
     return true;
   }).Required("an array of object entries");
}

const TypeInfo& SceneType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<SceneBuild>(DescribeScene);
  return type;
}

// Parsing runs only when the text could be read, so error holds the message of whichever step
// failed.
bool ReadFile(const std::filesystem::path& file, const DocumentFormat& format, Value& out, std::string& error) {
  std::string text;
  return ReadDocumentText(file, format, text, error) && ParseDocument(text, file.string(), format, out, error);
}

}  // namespace

bool ContentLoader::LoadScene(Engine& engine, const std::filesystem::path& file, std::vector<ObjectTree>& out,
                              std::string& error) {
  Value doc;
  if (!ReadFile(file, kSceneFormat, doc, error)) return false;
  FileContext ctx(engine, file, false);
  SceneBuild scene{&ctx, {}};
  // References are resolved only after a clean read. Both steps record their failures in ctx, so
  // the single test below covers them.
  if (SceneType().ReadAll(&scene, doc, ctx)) ctx.ResolvePending(scene.trees);
  if (ctx.Failed()) {
    error = ctx.Message();
    return false;
  }
  out = std::move(scene.trees);
  return true;
}

bool ContentLoader::LoadTemplate(Engine& engine, const std::filesystem::path& file, const std::string& resourcePath,
                                 ObjectTree& out, std::string& error) {
  Value doc;
  if (!ReadFile(file, kTemplateFormat, doc, error)) return false;
  FileContext ctx(engine, file, true);
  // A list of one tree, so that templates share ResolvePending and Lookup with scenes.
  std::vector<ObjectTree> trees(1);
  bool ok = BuildEntry(doc, trees[0], nullptr, ctx, true, 1);
  if (ok && !trees[0].root) ok = ctx.Fail("an object entry");
  if (ok) ctx.ResolvePending(trees);
  if (ctx.Failed()) {
    error = ctx.Message();
    return false;
  }
  out = std::move(trees[0]);
  return true;
}

namespace {

// Copies the objects without their components, parents first, and records each source with its
// copy. Local position, rotation and scale are taken over, so the copy keeps its shape under any
// parent. The template mark is not set on the copies.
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

// Works in three passes: all objects, then all empty components, then the field values. If a
// component on A refers to child B, B's copy must already be mapped when A's fields are copied;
// copying fields earlier would miss targets that come later in the tree.
ObjectTree ContentLoader::Copy(const Object& original) {
  ObjectTree out;
  CopyContext ctx;
  std::vector<std::pair<const Object*, Object*>> pairs;
  CopyObjects(original, nullptr, out, ctx, pairs);
  std::vector<std::pair<const Component*, Component*>> comps;
  for (auto& [src, dst] : pairs) {
    for (const auto& c : src->components()) {
      const TypeInfo& type = c->Type();
      // A type without a create function cannot be made anew, so the copy lacks that component and
      // no mapping exists for it.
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
