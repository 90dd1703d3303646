// The message list of the current channel and the composer under it: the
// header, the messages newest at the bottom with author headers, day
// separators, coloured links and mentions and the hover buttons, the way
// back to the newest message, the composer and who is typing.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "drawing/text_spans.h"
#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace vl {

namespace {

// Indexed by the same clamped channel number as kChatChannels, so the order of the two tables must
// match.
constexpr std::array<std::u16string_view, 4> kTopics = {
    u"Lo que se dice en la casa también queda acá",
    u"Escribí /jugar y el juego para avisar a todos",
    u"Jugadas para el recuerdo",
    u"Sin explicación",
};

// b comes more than limit ms after a, for any two time stamps.
bool laterThan(int64_t a, int64_t b, uint64_t limit) {
  // The difference is taken unsigned because two far apart stamps could overflow a signed
  // subtraction; b > a is tested first so it cannot wrap.
  return b > a && static_cast<uint64_t>(b) - static_cast<uint64_t>(a) > limit;
}

// The day of the year alone would join the same date of two different years.
bool sameDay(const LocalTime& a, const LocalTime& b) { return a.year == b.year && a.yearDay == b.yearDay; }

css::Color colorOf(const css::Style& s) {
  css::Color c = s.color;
  c.a *= s.opacity;
  return c;
}

// The part of r inside the band top..bottom; false when none of it is.
bool clipToBand(const RectF& r, float top, float bottom, RectF& out) {
  // A rectangle that just touches the band counts as outside, and out is then left as it was. With
  // a band from 46, one at y 40 and 30 high becomes y 46, height 24.
  if (!(r.y + r.h > top && r.y < bottom)) return false;
  const float y0 = std::max(r.y, top), y1 = std::min(r.y + r.h, bottom);
  out = {r.x, y0, r.w, y1 - y0};
  return true;
}

// "msg..." followed by ":" and the message id in decimal: the block or one
// of its buttons is under the pointer.
bool pointsAt(const std::string& hoverId, uint64_t id) {
  // Both "msg:12" and "msg-edit:12" match id 12, so the block stays hovered while the pointer is
  // on its buttons. The whole rest is compared, so 12 does not match 123. A message with id 0 is
  // never hovered.
  if (id == 0 || hoverId.compare(0, 3, "msg") != 0) return false;
  const size_t colon = hoverId.find(':');
  return colon != std::string::npos && hoverId.compare(colon + 1, std::string::npos, std::to_string(id)) == 0;
}

// A span's colour, and its underline (a link of a message with an id).
struct Decoration {
  size_t start = 0;
  size_t length = 0;
  css::Color color;
  bool underline = false;
};

template <typename T> void appendBytes(std::string& out, const T& v) {
  // Copies the raw bytes, so it suits plain values without padding. The keys made from them serve
  // in memory during one run.
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Everything a message's layout is made from.
std::string layoutKey(const std::string& format, float width, std::u16string_view text,
                      const std::vector<Decoration>& marks) {
  // The text's length goes in before the text, so its end cannot be confused with the marks that
  // follow. Colours and underlines are included because the kept layout carries them.
  std::string key = format;
  key += '\x1f';
  appendBytes(key, width);
  appendBytes(key, text.size());
  key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  for (const Decoration& d : marks) {
    appendBytes(key, d.start);
    appendBytes(key, d.length);
    appendBytes(key, d.color.r);
    appendBytes(key, d.color.g);
    appendBytes(key, d.color.b);
    appendBytes(key, d.color.a);
    key += d.underline ? 'u' : '-';
  }
  return key;
}

} // namespace

void Renderer2D::drawMessages(const RenderModel& model, SpritePack& pack, const RectF& r, UiHitAreas& areas) {
  // Clamped once here, since the number indexes both the channel names and the topics.
  const size_t channel = static_cast<size_t>(std::clamp(model.channel, 0, 3));
  const std::string_view chName = kChatChannels()[channel];
  const std::u16string ch = utf8ToWide(chName);

  // Header.
  box(r, ".chat");
  box({r.x, r.y, r.w, 46}, ".chat-header");
  const std::u16string title = u"# " + ch;
  // The title is measured first because the topic starts right after it.
  const float tw = textWidth(title, ".chat-header .title");
  text(title, {r.x + 20, r.y, tw + 4, 46}, ".chat-header .title", Align::Left);
  text(kTopics[channel], {r.x + 36 + tw, r.y + 1, r.w - tw - 96, 46}, ".chat-header .topic", Align::Left);
  iconButton(model, areas, ".chat-header", "search", {r.x + r.w - 48, r.y + 6, 34, 34}, "search",
             u"Buscar mensajes", false, {}, 17);

  const RectF L{r.x, r.y + 46, r.w, r.h - 112};
  // T and B bound the visible band between the header's 46 and the bottom 66, which together are
  // the 112 taken off the list's height. C is where the composer's part starts.
  const float T = r.y + 46, B = r.y + r.h - 66, C = r.y + r.h - 66;
  areas.chatListRect = L;

  std::vector<const ChatMessage*> list;
  list.reserve(model.olderMessages.size() + model.house.chat.size());
  // Oldest first: the older messages go in front and are taken as they are, while the house's chat
  // is filtered by channel. The list holds pointers into the model.
  for (const ChatMessage& m : model.olderMessages) list.push_back(&m);
  for (const ChatMessage& m : model.house.chat)
    if (m.channel == chName) list.push_back(&m);

  std::vector<std::u16string> names;
  names.reserve(model.house.users.size());
  for (const auto& [id, u] : model.house.users) names.push_back(utf8ToWide(u.name));
  const auto me = model.house.users.find(model.myId);
  // Folded once for the comparison with each mention; it stays empty when the user is not in the
  // house, and then matches nothing.
  const std::u16string myFolded = me != model.house.users.end() ? foldCase(utf8ToWide(me->second.name)) : u"";

  // Grouping, oldest first.
  const size_t n = list.size();
  std::vector<uint8_t> separator(n), header(n);
  LocalTime prevDay;
  for (size_t i = 0; i < n; ++i) {
    const LocalTime day = clock.localTime(list[i]->ts);
    separator[i] = i == 0 || !sameDay(day, prevDay);
    // The first message always has a separator, so the test stops before reading list[i - 1] at i
    // 0. A new author or a gap over five minutes also starts a header.
    header[i] = separator[i] || list[i]->authorId != list[i - 1]->authorId ||
                laterThan(list[i - 1]->ts, list[i]->ts, 300000);
    prevDay = day;
  }

  pushClip(L);
  // y is the top edge of the last block placed and moves upwards; a larger chatScroll pushes
  // everything down and brings older messages into view.
  float y = B - 10 + model.chatScroll;
  float content = 20;
  const css::Style& dayStyle = styleOf(".chat .day");
  // Layouts of the last frame, taken over by this one where a message is
  // laid out the same way again; what this frame does not use is dropped.
  std::unordered_map<std::string, TextLayout> last = std::move(messageLayouts);
  // A moved-from map is valid but its content is unspecified, so it is cleared before being filled
  // again.
  messageLayouts.clear();
  const float wrapWidth = r.w - 96;
  // From newest to oldest; the test before the decrement lets an unsigned index stop at 0.
  // Messages out of view are laid out too, because their heights set the positions of the others
  // and the scroll range.
  for (size_t i = n; i-- > 0;) {
    const ChatMessage& msg = *list[i];
    std::string base = ".chat .message";
    if (msg.id != 0 && msg.id == model.editingId) base += ".editing";
    const std::u16string body = utf8ToWide(msg.text);

    // Spans and state first: the colours and underlines are part of the
    // layout a message keeps between frames.
    const std::vector<TextSpan> spans = findSpans(body, names);
    bool mentioned = false;
    if (msg.authorId != model.myId)
      for (const TextSpan& sp : spans) {
        // An empty span is skipped, as length - 1 below would wrap. The name compared starts after
        // the span's first character.
        if (!sp.mention || sp.length < 1) continue;
        const std::u16string who = foldCase(body.substr(sp.start + 1, sp.length - 1));
        if (who == u"todos" || (!myFolded.empty() && who == myFolded)) mentioned = true;
      }
    const bool hover = pointsAt(model.hoverId, msg.id);
    std::string key = base;
    if (mentioned) key += ".mentioned";
    if (hover) key += ":hover";
    std::vector<Decoration> marks;
    marks.reserve(spans.size());
    if (!spans.empty()) {
      const css::Color mentionColor = colorOf(styleOf(key + " .mention"));
      const css::Color linkColor = colorOf(styleOf(key + " .link"));
      for (const TextSpan& sp : spans)
        marks.push_back({sp.start, sp.length, sp.mention ? mentionColor : linkColor, !sp.mention && msg.id != 0});
    }

    const css::Style& baseStyle = styleOf(base);
    TextLayout laid;
    std::string cacheKey;
    if (cacheMessageLayouts) {
      // The key uses the base style, not the hovered one. The body's colour is given at drawing
      // time, so hovering needs a new layout only if it changes a mark's colour.
      cacheKey = layoutKey(formatKey(baseStyle, Align::Left, true, false), wrapWidth, body, marks);
      // This frame's map is asked first: two messages with the same text and marks share one
      // layout, and the first of them may already have taken it out of last.
      if (auto hit = messageLayouts.find(cacheKey); hit != messageLayouts.end()) {
        laid = hit->second;
      } else if (auto old = last.find(cacheKey); old != last.end()) {
        laid = std::move(old->second);
        last.erase(old);
      }
    }
    if (laid.empty()) {
      laid = layout(body, baseStyle, wrapWidth, 4000, Align::Left, true, false);
      // A message that gives no layout takes up no space.
      if (laid.empty()) continue;
      for (const Decoration& d : marks) {
        laid.setColor(d.start, d.length, d.color);
        if (d.underline) laid.setUnderline(d.start, d.length);
      }
    }
    if (cacheMessageLayouts) messageLayouts.emplace(std::move(cacheKey), laid);

    const float h = std::ceil(laid.height());
    // Text 40 high makes a block of 70 with a header or 46 without. The header's gap adds 8 and a
    // day separator 34, so the first message of a day takes 112.
    const float block = header[i] ? h + 30 : h + 6;
    const float total = block + (header[i] ? 8.0f : 0.0f) + (separator[i] ? 34.0f : 0.0f);
    y -= total;
    content += total;
    // Skipped only after y and content have moved on; otherwise the older messages and the scroll
    // range would shift.
    if (!(y <= B && y + total >= T)) continue;

    // The block fills the bottom of its share; the separator and the gap lie above it.
    const RectF K{r.x + 6, y + total - block, r.w - 12, block};
    const std::string id = msg.id != 0 ? "msg:" + std::to_string(msg.id) : std::string();
    box(K, key);
    RectF part;
    // The area is cut to the band so the part scrolled under the header or composer does not catch
    // the pointer.
    if (!id.empty() && clipToBand(K, T, B, part)) areas.add(id, part);

    if (separator[i]) {
      const std::u16string day = dayText(msg.ts);
      const float dw = textWidth(day, ".chat .day") + 20;
      // The line breaks around the caption: for a list 600 wide and dw 100 it stops at 250 and
      // goes on at 350.
      const float ly = y + 18;
      css::Color lc = dayStyle.borderColor;
      lc.a *= dayStyle.opacity;
      line(r.x + 20, ly, r.x + (r.w - dw) / 2, ly, lc, 1);
      line(r.x + (r.w + dw) / 2, ly, r.x + r.w - 20, ly, lc, 1);
      text(day, {r.x + (r.w - dw) / 2, ly - 9, dw, 18}, ".chat .day", Align::Center);
    }

    float ty = K.y + 3;
    if (header[i]) {
      // An author who is no longer in the house still gets a head, made from the id alone; the
      // name comes from the message itself.
      const auto author = model.house.users.find(msg.authorId);
      UserState stranger;
      stranger.id = msg.authorId;
      drawHead(author != model.house.users.end() ? author->second : stranger, pack, r.x + 18, K.y + 5, 38, false);
      const std::string authorKey = key + " .author";
      const std::u16string name = utf8ToWide(msg.author);
      const float aw = textWidth(name, authorKey);
      text(name, {r.x + 70, ty, aw + 4, 20}, authorKey, Align::Left);
      const LocalTime at = clock.localTime(msg.ts);
      char hhmm[16];
      std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", at.hour, at.minute);
      text(utf8ToWide(hhmm), {r.x + 80 + aw, ty + 1, 60, 20}, key + " .time", Align::Left);
      if (clipToBand({r.x + 18, K.y + 5, aw + 56, 22}, T, B, part)) areas.add("user:" + msg.authorId, part);
      // The body moves below the author line: 3 + 23 of the 30 extra DIPs are used above it and 4
      // remain below.
      ty += 23;
    }

    const float ox = r.x + 70;
    for (const Decoration& d : marks) {
      if (!d.underline) continue;
      // The start offset tells two links of one message apart.
      const std::string linkId = "link:" + std::to_string(msg.id) + ":" + std::to_string(d.start);
      // A link that wraps gives several rectangles, all under the same id; at most eight are
      // registered.
      std::vector<RectF> rects = laid.rangeRects(d.start, d.length);
      if (rects.size() > 8) rects.resize(8);
      for (const RectF& lr : rects)
        if (clipToBand({ox + lr.x, ty + lr.y, lr.w, lr.h}, T, B, part)) areas.add(linkId, part);
    }
    drawLayout(laid, ox, ty, colorOf(styleOf(key)));

    // Follows the text's width but is held inside the right edge when the text is wide.
    if (msg.edited)
      text(u"(editado)", {std::min(r.x + 78 + laid.width(), r.x + r.w - 70), K.y + K.h - 22, 60, 18}, key + " .time",
           Align::Left);

    if (hover) {
      // bx is the right edge of the next button, so the first one added is the rightmost. With the
      // list's right edge at 600, an own message gets Borrar at 526, Editar at 470 and Copiar at
      // 414.
      float bx = r.x + r.w - 20;
      const std::string num = std::to_string(msg.id);
      auto hoverButton = [&](std::string_view verb, std::u16string_view label, float width, std::string_view extra) {
        bx -= width;
        button(model, areas, ".chat .message", std::string(verb) + ":" + num, {bx, K.y + 2, width, 22}, label, false,
               extra);
        bx -= 4;
      };
      // Own messages can be deleted and edited; the host may delete those of others but gets no
      // edit button for them.
      if (msg.authorId == model.myId) {
        hoverButton("msg-del", u"Borrar", 54, ".danger");
        hoverButton("msg-edit", u"Editar", 52, "");
      } else if (model.hosting) {
        hoverButton("msg-del", u"Borrar", 54, ".danger");
      }
      hoverButton("msg-copy", u"Copiar", 52, "");
    }
  }
  // Known only once the loop has added up every message; 0 when they all fit in the list.
  areas.chatMaxScroll = std::max(0.0f, content - (r.h - 112));
  popClip();

  if (list.empty()) text(u"Todavía no hay mensajes en #" + ch, L, ".chat .dim", Align::Center);
  if (model.chatScroll > 40)
    button(model, areas, ".chat", "chat-end", {r.x + r.w / 2 - 80, B - 34, 160, 26}, u"Ir a lo último", true, {});

  std::u16string typing;
  // While a message is being edited, its key hints take the place of who is typing.
  if (model.editingId != 0) {
    typing = u"Editando un mensaje · Enter: guardar · Esc: cancelar";
  } else {
    const int64_t now = clock.monotonicMs();
    size_t count = 0;
    for (const auto& [id, u] : model.house.users) {
      // Leaves out the user, those whose typing time has run out and those in another channel. The
      // deadline is compared with the monotonic clock, not the time of day.
      if (id == model.myId || u.typingUntilMs < now || u.typingChannel != model.channel) continue;
      if (count++ > 0) typing += u", ";
      typing += utf8ToWide(u.name);
    }
    if (count == 1)
      typing += u" está escribiendo...";
    else if (count > 1)
      typing += u" están escribiendo...";
    // Added once the line is complete, because it may begin with a name in a right-to-left script.
    if (count > 0) typing = leftToRight(typing);
  }
  input(model, areas, ".chat .composer", Field::Chat, {r.x + 16, C + 2, r.w - 32, 40}, u"Escribí en #" + ch, false);
  text(typing, {r.x + 20, C + 44, r.w - 40, 18}, ".chat .typing", Align::Left);
}

} // namespace vl
