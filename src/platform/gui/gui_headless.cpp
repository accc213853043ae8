#include "platform/gui/gui_headless.h"

#include <algorithm>
#include <cmath>

namespace rd {
namespace {

// UTF-8 continuation bytes look like 10xxxxxx and are skipped, so a two-byte letter counts once.
size_t CodePoints(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

float FontSize(const GuiStyle& s) { return static_cast<float>(s.fontSize > 0 ? s.fontSize : 12); }

template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  // Empty text still yields one empty line, and "a\n" yields two.
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    f(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) return;
    start = nl + 1;
  }
}

// Lines one paragraph (no newlines) takes when at most `maxChars` characters fit on a line.
int WrappedLines(std::string_view para, size_t maxChars) {
  int lines = 1;
  size_t lineLen = 0;
  auto place = [&](size_t len) {
    // A word longer than a whole line is cut into line-sized pieces.
    if (len > maxChars) {
      // With 10 characters and 4 to a line, (10 - 1) / 4 adds 2 lines and leaves 2 characters on
      // the last; the - 1 keeps an exact fit of 8 at one extra line.
      lines += static_cast<int>((len - 1) / maxChars);
      lineLen = len - ((len - 1) / maxChars) * maxChars;
    } else {
      lineLen = len;
    }
  };
  bool first = true;
  size_t start = 0;
  while (true) {
    const size_t sp = para.find(' ', start);
    const size_t len = CodePoints(para.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
    if (first) {
      place(len);
      first = false;
    } else if (lineLen + 1 + len <= maxChars) {
      lineLen += 1 + len;
    } else {
      ++lines;
      place(len);
    }
    if (sp == std::string_view::npos) return lines;
    start = sp + 1;
  }
}

}  // namespace

glm::vec2 HeadlessGui::CalcSize(const GuiContent& c, const GuiStyle& style) const {
  const float size = FontSize(style);
  size_t widest = 0;
  int lines = 0;
  ForEachLine(c.text, [&](std::string_view line) {
    widest = std::max(widest, CodePoints(line));
    ++lines;
  });
  return {static_cast<float>(widest) * 0.5f * size + style.padding.left + style.padding.right,
          static_cast<float>(lines) * 1.25f * size + style.padding.top + style.padding.bottom};
}

float HeadlessGui::CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const {
  const float size = FontSize(style);
  const float advance = 0.5f * size;
  const float avail = width - style.padding.left - style.padding.right;
  // The floor of 1 keeps WrappedLines from dividing by zero when padding eats the width. At size
  // 12, 100 pixels hold floor(100 / 6) = 16 characters.
  const size_t maxChars = static_cast<size_t>(std::max(1.0f, std::floor(avail / advance)));
  int lines = 0;
  ForEachLine(c.text, [&](std::string_view line) { lines += style.wordWrap ? WrappedLines(line, maxChars) : 1; });
  return static_cast<float>(lines) * 1.25f * size + style.padding.top + style.padding.bottom;
}

std::unique_ptr<Gui> CreateHeadlessGui() { return std::make_unique<HeadlessGui>(); }

}  // namespace rd
