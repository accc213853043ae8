#include "perks/perk_catalogue.h"

#include <charconv>
#include <optional>
#include <string>

#include "level/services/icon_list.h"
#include "platform/content/resources.h"
#include "platform/content/xml.h"
#include "platform/core/engine.h"
#include "platform/core/field_document.h"
#include "platform/core/log.h"

namespace rd {

namespace {

// A catalogue of a few dozen perks is some tens of KiB; the bound is far
// above that and is checked before the file is read.
constexpr DocumentFormat kCatalogueFormat{"a perk catalogue", size_t{256} << 10};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The invariant form only: an optional '-', then digits. No '+', no spaces,
// no hex; from_chars never consults the locale.
std::optional<int> ParseInt(std::string_view s) {
  std::string_view digits = s.substr(!s.empty() && s[0] == '-' ? 1 : 0);
  if (!AllDigits(digits)) return std::nullopt;
  int out = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return out;
}

// An optional '-', digits, and a '.' with digits after it; at least one
// digit in all. Exponents and "inf"/"nan" are not catalogue numbers.
std::optional<float> ParseNumber(std::string_view s) {
  std::string_view body = s.substr(!s.empty() && s[0] == '-' ? 1 : 0);
  const size_t point = body.find('.');
  std::string_view whole = body.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction))) return std::nullopt;
  float out = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
  // A value out of float's range is refused rather than read as infinity.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return out;
}

// One element's attributes, read in order; the first fault ends the read
// and says where it was.
class PerkReader {
 public:
  PerkReader(XmlNode element, size_t position, const IconList* icons, std::string* error)
      : attrs_(element.Attributes()), icons_(icons), error_(error) {
    where_ = "perk " + std::to_string(position) + " (element '" + std::string(element.Name()) + "')";
  }

  bool Read(Perk& p) {
    for (size_t i = 0; i < attrs_.size(); ++i) {
      const std::string_view name = attrs_[i].name;
      const std::string_view text = attrs_[i].value;
      if (name == "ID") {
        if (!Int(i, p.ID)) return false;
      } else if (name == "icon") {
        if (!Icon(i, p.icon)) return false;
      } else if (name == "iconUL") {
        if (!Icon(i, p.iconUnlocked)) return false;
      } else if (name == "iconUA") {
        if (!Icon(i, p.iconUnavailable)) return false;
      } else if (name == "iconN") {
        p.iconName = std::string(text);
      } else if (name == "iconULN") {
        p.iconUnlockedName = std::string(text);
      } else if (name == "iconUAN") {
        p.iconUnavailableName = std::string(text);
      } else if (name == "name") {
        p.name = std::string(text);
      } else if (name == "desp") {
        p.desp = std::string(text);
      } else if (name == "type") {
        int t = 0;
        if (!Int(i, t)) return false;
        p.type = static_cast<_PerkType>(t);  // kept as read, even past the last kind
      } else if (name == "waveMin") {
        if (!Int(i, p.waveMin)) return false;
      } else if (name == "perkMin") {
        if (!Int(i, p.perkMin)) return false;
      } else if (name == "modTypeVal") {
        if (!ModType(i, p.modTypeVal)) return false;
      } else if (name == "modTypeRsc") {
        if (!ModType(i, p.modTypeRsc)) return false;
      } else if (name == "towerID") {
        if (!Int(i, p.towerID)) return false;
      } else if (name == "abilityID") {
        if (!Int(i, p.abilityID)) return false;
      } else if (name == "abilitySID") {
        if (!Int(i, p.abilitySID)) return false;
      } else if (name == "enableASID") {
        if (!Flag(i, p.enableAbilityS)) return false;
      } else if (name == "repeat") {
        if (!Flag(i, p.repeatable)) return false;
      } else if (name == "valueCount") {
        std::vector<float> v;
        if (!Numbers(i, v)) return false;
        p.valueCount = static_cast<int>(v.size());
        p.value = std::move(v);
      } else if (name == "rscCount") {
        if (!Numbers(i, p.rsc)) return false;
      } else if (name == "abilityGCount") {
        if (!Ints(i, p.abilityGroup)) return false;
      } else if (name == "costCount") {
        if (!Ints(i, p.costs)) return false;
      } else if (name == "prereqCount") {
        std::vector<int> more;
        if (!Ints(i, more)) return false;
        p.prereq.insert(p.prereq.end(), more.begin(), more.end());
      }
      // Any other name is a value attribute of a count before it, or a note
      // for people: neither sets a field by itself.
    }
    return true;
  }

 private:
  bool Fail(size_t i, const std::string& what) {
    if (error_) *error_ = where_ + ", attribute '" + std::string(attrs_[i].name) + "': " + what;
    return false;
  }
  std::string Found(size_t i) const { return "found '" + std::string(attrs_[i].value) + "'"; }

  bool Int(size_t i, int& out) {
    auto v = ParseInt(attrs_[i].value);
    if (!v) return Fail(i, "an integer expected, " + Found(i));
    out = *v;
    return true;
  }
  bool Flag(size_t i, bool& out) {
    int v = 0;
    if (!Int(i, v)) return false;
    out = v == 1;
    return true;
  }
  bool ModType(size_t i, _ModifierType& out) {
    int v = 0;
    if (!Int(i, v)) return false;
    if (v != 0 && v != 1) return Fail(i, "0 (value) or 1 (percentage) expected, " + Found(i));
    out = static_cast<_ModifierType>(v);
    return true;
  }
  // An index outside the list leaves the image unset; only a number that
  // does not parse is a fault.
  bool Icon(size_t i, const Texture*& out) {
    int index = 0;
    if (!Int(i, index)) return false;
    if (icons_ && index >= 0 && static_cast<size_t>(index) < icons_->perkIconList.size())
      out = icons_->perkIconList[static_cast<size_t>(index)];
    return true;
  }

  // The count at `i` and that many attributes after it, or a fault naming
  // the count. Reading goes on at i + 1 either way (the caller's loop).
  bool Count(size_t i, size_t& n) {
    int count = 0;
    if (!Int(i, count)) return false;
    if (count < 0) return Fail(i, "a count of 0 or more expected, " + Found(i));
    const size_t after = attrs_.size() - i - 1;
    if (static_cast<size_t>(count) > after)
      return Fail(i, std::to_string(count) + " values expected after it, " + std::to_string(after) + " found");
    n = static_cast<size_t>(count);
    return true;
  }
  std::string OfCount(size_t k, size_t count) const {
    return " (value " + std::to_string(k + 1) + " of '" + std::string(attrs_[count].name) + "')";
  }
  bool Numbers(size_t i, std::vector<float>& out) {
    size_t n = 0;
    if (!Count(i, n)) return false;
    std::vector<float> v;
    v.reserve(n);
    for (size_t k = 0; k < n; ++k) {
      auto x = ParseNumber(attrs_[i + 1 + k].value);
      if (!x) return Fail(i + 1 + k, "a number expected" + OfCount(k, i) + ", " + Found(i + 1 + k));
      v.push_back(*x);
    }
    out = std::move(v);
    return true;
  }
  bool Ints(size_t i, std::vector<int>& out) {
    size_t n = 0;
    if (!Count(i, n)) return false;
    std::vector<int> v;
    v.reserve(n);
    for (size_t k = 0; k < n; ++k) {
      auto x = ParseInt(attrs_[i + 1 + k].value);
      if (!x) return Fail(i + 1 + k, "an integer expected" + OfCount(k, i) + ", " + Found(i + 1 + k));
      v.push_back(*x);
    }
    out = std::move(v);
    return true;
  }

  std::vector<XmlAttribute> attrs_;
  const IconList* icons_;
  std::string* error_;
  std::string where_;
};

}  // namespace

std::vector<Perk> PerkCatalogue::Parse(std::string_view text, const IconList* icons, std::string* error) {
  std::string why;
  auto doc = XmlDocument::Parse(text, &why);
  if (!doc) {
    if (error) *error = "not valid XML at " + why;
    return {};
  }
  // Only the very first node counts: files rely on a declaration or comment
  // before <something> leaving the level without perks.
  XmlNode top = doc->Root().FirstChild();
  if (top.Kind() != XmlNodeKind::Element || top.Name() != "something") {
    if (error) *error = "expected the element <something> first, found " + DescribeXmlNode(top);
    return {};
  }
  std::vector<Perk> out;
  size_t position = 0;
  for (XmlNode entry : top.Children()) {
    if (entry.Kind() != XmlNodeKind::Element) {
      if (error) *error = "perk " + std::to_string(position) + ": an element expected, found " + DescribeXmlNode(entry);
      return {};
    }
    Perk p;
    if (!PerkReader(entry, position, icons, error).Read(p)) return {};
    out.push_back(std::move(p));
    ++position;
  }
  return out;
}

std::vector<Perk> PerkCatalogue::Read(Engine& engine) {
  std::string error;
  auto file = engine.resources().Resolve(kResourcePath, {".xml", ".txt"}, &error);
  if (!file) {
    Log::Write("Perk catalogue " + std::string(kResourcePath) + " could not be read, the level has no perks: " +
               error);
    return {};
  }
  const std::string name = file->string();
  std::string text;
  if (!ReadDocumentText(*file, kCatalogueFormat, text, error)) {
    Log::Write(error + "; the level has no perks");
    return {};
  }
  // Without the icon list every perk simply has no images.
  const IconList* icons = IconList::Load(engine);
  error.clear();
  std::vector<Perk> perks = Parse(text, icons, &error);
  if (perks.empty() && !error.empty()) Log::Write(name + ": " + error + "; the level has no perks");
  return perks;
}

void PerkCatalogue::Assemble(std::vector<Perk>& loaded, const std::vector<Perk>& levelSettings, int resourceCount) {
  for (Perk& p : loaded) {
    if (!p.iconUnlocked) p.iconUnlocked = p.icon;
    if (!p.iconUnavailable) p.iconUnavailable = p.icon;
    // Every matching setting is applied in turn, so the last one listed wins.
    for (const Perk& setting : levelSettings) {
      if (setting.ID != p.ID) continue;
      p.enableInlvl = setting.enableInlvl;
      p.unlocked = setting.unlocked;
    }
    if (static_cast<int>(p.costs.size()) != resourceCount) p.UpdateCostListLength(resourceCount);
  }
}

}  // namespace rd
