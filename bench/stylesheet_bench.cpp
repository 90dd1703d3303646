// The stylesheet engine at the sizes the interface meets: parsing the
// built-in sheet and a 512 KiB theme file, and asking for the ~300 style
// keys of one frame, cold (an empty memo) and warm, against a bare
// std::unordered_map find of the same keys.

#include "drawing/builtin_sheet.h"
#include "drawing/stylesheet.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A theme-like text of exactly 512 KiB: rules with two selectors and the
// usual declarations, comments and variables.
const std::string& generatedSheet() {
  // Built on the first call and kept for the whole run. The benchmark asks for it before its timed
  // loop, so generating the text is not measured.
  static const std::string text = [] {
    const char* scopes[] = {".sidebar", ".modal", ".panel", ".chat", ".games", ".decor", ".members", ".dock"};
    const char* parts[] = {".channel", ".button", ".item", ".row .name", ".icon-button", ".card", ".input", ".dim"};
    const char* states[] = {"", ".active", ":hover", ".active:hover", ".unread", ".off"};
    std::string out = ":root { --bg: #0e0f13; --panel: #131419; --text: #eceef4; --accent: #7c5cff }\n";
    // The loop has no condition of its own; the size check further down is the only way out.
    for (unsigned n = 0;; ++n) {
      std::string block = "/* bloque " + std::to_string(n) + " */\n";
      // The divisors differ so that scopes, parts and states combine in many ways. For n = 9 the
      // selectors are ".modal .button.active:hover" and ".games .input.k9": scopes[1], parts[1]
      // and states[3], then scopes[4] and parts[6]. The .k suffix makes the second selector
      // different in every rule, while the first ones repeat.
      block += std::string(scopes[n % 8]) + " " + parts[(n / 8) % 8] + states[n % 6] + ", " + scopes[(n + 3) % 8] +
               " " + parts[(n + 5) % 8] + ".k" + std::to_string(n) + " {\n  background: rgba(" +
               std::to_string(n % 256) + ", 34, 56, 0.5);\n  color: var(--text);\n  border: 1px solid #223344;\n"
               "  border-radius: 8px;\n  font-size: 12px;\n  font-weight: 600\n}\n";
      // Every sixteenth block brings one more variable under a new name, so the set of variables
      // grows with the sheet.
      if (n % 16 == 0) block += ":root { --v" + std::to_string(n) + ": #123456 }\n";
      // Tested before appending, so no block is cut in half and out never passes 524288 bytes.
      if (out.size() + block.size() > 512 * 1024) break;
      out += block;
    }
    // Fills the rest with line breaks, which add no rules. The subtraction is unsigned and relies
    // on the check above having kept out within the limit.
    out.append(512 * 1024 - out.size(), '\n');
    return out;
  }();
  return text;
}

// The keys one frame of the chat view with a dialog open asks for.
const std::vector<std::string>& frameKeys() {
  // Also built once, so the benchmarks that call this share one list in one order and their times
  // can be compared.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out = {
        "body", ".rail", ".badge", ".tooltip", ".toast", ".backdrop", ".icon", ".live", ".tag",
        ".status-available", ".status-busy", ".status-dnd", ".status-away", ".speaking", ".selected",
        ".sidebar", ".sidebar .heading", ".sidebar .dim", ".sidebar .voice-panel", ".sidebar .voice-panel .title",
        ".sidebar .voice-panel .dim", ".chat", ".chat-header", ".chat-header .title", ".chat-header .topic",
        ".chat .day", ".chat .dim", ".chat .typing", ".members", ".members .heading", ".members .activity",
        ".members .activity.playing", ".modal", ".modal .title", ".modal .heading", ".modal .dim", ".modal .error",
        ".modal .nav", ".modal .row", ".modal .row .name", ".modal .row .dim", ".modal .row .activity.playing",
        ".slider", ".slider .knob", ".button.active", ".profile-card", ".profile-card .title", ".profile-card .dim",
        ".profile-card .activity.playing", ".panel", ".panel .title", ".panel .dim", ".panel .key", ".place",
        ".place .title", ".place .dim", ".dock", ".room-title", ".bubble", ".nametag", ".nametag.me",
        ".nametag .activity", ".nametag .activity.playing", ".nametag.me .activity.playing", ".minimap", ".board",
        ".poster .title", ".poster .subtitle", ".button.ok", ".games", ".games .title", ".games .dim",
        ".games .heading", ".games .score", ".games .clock", ".games .big", ".games .tag-name", ".games .tag-name.me",
        ".games .card .name", ".games .card .dim", ".games .card .go", ".arena", ".arena .ring", ".arena .wall",
        ".decor", ".decor .dim", ".decor .error", ".start", ".start .title", ".start .dim"};
    // Widgets with their states, in the scopes they are drawn in.
    const char* widgets[] = {".rail .icon-button", ".dock .icon-button", ".dock .icon-button.off",
                             ".sidebar .channel", ".sidebar .channel.unread", ".sidebar .voice", ".sidebar .voice-user",
                             ".sidebar .voice-user.speaking", ".sidebar .voice-panel .icon-button",
                             ".sidebar .voice-panel .icon-button.off", ".chat .message", ".chat .message.mentioned",
                             ".chat .message.editing", ".chat-header .icon-button", ".chat .message .button",
                             ".chat .message .button.danger", ".members .member", ".modal .button", ".modal .button.flat",
                             ".modal .button.danger", ".modal .icon-button", ".modal .icon-button.solid",
                             ".modal .nav .channel", ".modal .channel", ".modal .item", ".modal .row .toggle",
                             ".panel .channel", ".panel .item", ".panel .button", ".panel .icon-button", ".games .button",
                             ".games .button.flat", ".games .card", ".games .slot", ".decor .button.flat", ".decor .item",
                             ".decor .icon-button", ".start .button", ".start .button.flat"};
    // The state is glued to the end of the selector, so it applies to the last part only: ".chat
    // .message" with ":hover" gives ".chat .message:hover".
    for (const char* w : widgets)
      for (const char* state : {"", ".active", ":hover", ".active:hover"}) out.push_back(std::string(w) + state);
    // Here the state belongs to the input and the placeholder and selection hang below it, as in
    // ".dock .input:hover .placeholder". Five fields, three states and three keys for each make 45
    // keys.
    for (const char* field : {".modal .input", ".chat .composer .input", ".dock .input", ".panel .input", ".decor .input"})
      for (const char* state : {"", ":hover", ":focus"}) {
        out.push_back(std::string(field) + state);
        out.push_back(std::string(field) + state + " .placeholder");
        out.push_back(std::string(field) + state + " .selection");
      }
    // Written out because the state sits on the toggle, in the middle of the key, where the widget
    // loop above cannot put it.
    for (const char* knob : {".modal .row .toggle .knob", ".modal .row .toggle.active .knob",
                             ".modal .row .toggle:hover .knob", ".modal .row .toggle.active:hover .knob"})
      out.push_back(knob);
    // The same holds for the parts of a message: the hover or mention is on the message, not on
    // the part being styled.
    for (const char* author : {".chat .message .author", ".chat .message .time", ".chat .message .link",
                               ".chat .message .mention", ".chat .message:hover .author", ".chat .message:hover .time",
                               ".chat .message.mentioned .author", ".chat .message.mentioned:hover .mention"})
      out.push_back(author);
    return out;
  }();
  return keys;
}

// Each round starts from a new Sheet, because add keeps what earlier calls brought in and a reused
// one would grow round by round. Building and destroying the sheet are therefore part of the time.
void addSheet(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    vl::css::Sheet sheet;
    sheet.add(text, "t");
    benchmark::DoNotOptimize(sheet.rules().data());
  }
  // The total over all rounds, from which the library derives a throughput; the counter below is
  // the size of a single text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

// The copy into a std::string is made once, before addSheet starts its loop, and lives until that
// call returns.
void BM_AddBuiltin(benchmark::State& state) { addSheet(state, std::string(vl::css::builtinSheet())); }
BENCHMARK(BM_AddBuiltin)->Unit(benchmark::kMicrosecond);

void BM_AddGenerated512KiB(benchmark::State& state) { addSheet(state, generatedSheet()); }
BENCHMARK(BM_AddGenerated512KiB)->Unit(benchmark::kMillisecond);

// Measures a frame whose keys must all be resolved against the rules again. The add that empties
// the memo runs inside the loop and is timed with the lookups. If add ever stopped emptying it,
// this would silently turn into the warm case.
void BM_StyleFrameCold(benchmark::State& state) {
  vl::css::Sheet sheet;
  sheet.add(vl::css::builtinSheet(), "interno");
  const auto& keys = frameKeys();
  for (auto _ : state) {
    sheet.add("", "vacío"); // empties the memo and nothing else
    for (const auto& k : keys) benchmark::DoNotOptimize(&sheet.style(k));
  }
  state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_StyleFrameCold)->Unit(benchmark::kMicrosecond);

// Measures the same keys once their styles are in the memo.
void BM_StyleFrameWarm(benchmark::State& state) {
  vl::css::Sheet sheet;
  sheet.add(vl::css::builtinSheet(), "interno");
  const auto& keys = frameKeys();
  // An untimed pass that fills the memo; without it the first round would pay for resolving every
  // key.
  for (const auto& k : keys) sheet.style(k);
  for (auto _ : state)
    for (const auto& k : keys) benchmark::DoNotOptimize(&sheet.style(k));
  state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_StyleFrameWarm)->Unit(benchmark::kMicrosecond);

// The floor for the warm case: hashing and comparing the same strings, with no stylesheet code
// involved.
void BM_BareMapFind(benchmark::State& state) {
  const auto& keys = frameKeys();
  std::unordered_map<std::string, vl::css::Style> map;
  // The values are default styles, since only finding them matters. emplace keeps the first entry
  // if a key repeats, so the counter below counts lookups, not entries.
  for (const auto& k : keys) map.emplace(k, vl::css::Style{});
  // The result of find is dereferenced unchecked, which holds because the map was filled from this
  // very list.
  for (auto _ : state)
    for (const auto& k : keys) benchmark::DoNotOptimize(&map.find(k)->second);
  state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_BareMapFind)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
