/*
 * Hands out one block of CSS text as a string view. The text opens with a palette of custom
 * properties under ":root", and the rules after it take most of their shared colours and radii
 * from there through var(), so changing one entry recolours every rule that names it. Plain class
 * rules give a part its resting look, and compound ones such as ".button.active:hover" restate
 * only what differs in that state. Nothing in this function parses or checks the text, so a
 * mistyped property compiles without complaint and shows up only when the sheet is used.
 */
#include "drawing/builtin_sheet.h"

namespace vl::css {

// Every style key the interface draws with finds its rules here: a key that
// is filled as a shape (knobs, rings, meters) gets a background, a key whose
// lines are drawn (".day", ".arena", ".panel") a border colour.
std::string_view builtinSheet() {
  // The raw string ends at the first closing parenthesis followed by CSS and a quote, so var(...)
  // and the quoted font name need no escapes, but that sequence must not appear in a rule. In the
  // usual CSS cascade two rules of equal weight are settled by order: ".button.ok" stands after
  // ".button:hover" and so keeps its green under the pointer. Keep state variants below the rules
  // they override. ".input" carries a transparent 1px border, so hover and focus need to change
  // the colour only, and StyledCanvas::box strokes nothing while its alpha is 0.
  static constexpr std::string_view kSheet = R"CSS(
:root {
  --bg: #0e0f13;
  --panel: #131419;
  --panel-2: #1c1e25;
  --line: #25272f;
  --text: #eceef4;
  --dim: #868b9a;
  --accent: #7c5cff;
  --ok: #3ddc84;
  --warn: #ffb454;
  --danger: #ff5c6c;
  --radius: 10px;
}

body { background: var(--bg); color: var(--text); font-family: "Segoe UI Variable Text, Segoe UI"; font-size: 13px }

.button { background: var(--panel-2); border-radius: var(--radius); font-size: 12px; font-weight: 600 }
.button:hover { background: #282b35 }
.button.active { background: var(--accent); color: #fff }
.button.active:hover { background: #8f74ff }
.button.ok { background: var(--ok); color: #0e0f13; border-radius: 11px }
.button.danger { background: #3a1d24; color: var(--danger) }
.button.danger:hover { background: var(--danger); color: #fff }
.button.flat { background: transparent; color: var(--dim) }
.button.flat:hover { background: #22242c; color: var(--text) }

.icon-button { border-radius: var(--radius); color: var(--dim) }
.icon-button:hover { background: #22242c; color: var(--text) }
.icon-button.active { background: var(--accent); color: #fff }
.icon-button.off { background: #3a1d24; color: var(--danger) }
.icon-button.solid { background: var(--panel-2); color: var(--text) }

.input { background: #0b0c10; border: 1px solid transparent; border-radius: var(--radius) }
.input:hover { border-color: #30333d }
.input:focus { border-color: var(--accent) }
.input .placeholder { color: var(--dim) }
.input .selection { background: rgba(124, 92, 255, 0.45) }

.heading { color: var(--dim); font-size: 10px; font-weight: 700 }
.dim { color: var(--dim) }
.badge { background: var(--danger); border-radius: 8px; font-size: 10px; font-weight: 700; color: #fff }
.tag { background: #2a2d37; border-radius: 4px; color: var(--dim); font-size: 9px; font-weight: 700 }
.live { background: var(--danger); border-radius: 4px; color: #fff; font-size: 9px; font-weight: 700 }
.icon { color: var(--dim) }

.slider { background: #2a2d37; border-radius: 3px }
.slider .knob { background: #f4f5f8 }
.tooltip { background: #2a2d37; border-radius: 7px; font-size: 12px; font-weight: 600 }

.rail { background: var(--bg) }
.dock { background: rgba(19, 20, 25, 0.94); border: 1px solid var(--line); border-radius: 16px }
.dock .input { background: #0b0c10; border-radius: 12px }
.place { background: rgba(19, 20, 25, 0.9); border: 1px solid var(--line); border-radius: 12px }
.place:hover { background: rgba(28, 30, 37, 0.96) }
.place .title { font-size: 14px; font-weight: 700 }

.panel { background: rgba(19, 20, 25, 0.97); border: 1px solid var(--line); border-radius: 16px }
.panel .title { font-size: 15px; font-weight: 700 }
.panel .key { color: var(--dim); font-size: 9px; font-weight: 700 }
.status-available { background: var(--ok) }
.status-busy { background: var(--warn) }
.status-dnd { background: var(--danger) }
.status-away { background: var(--dim) }

.sidebar { background: var(--panel); width: 232px }
.channel { border-radius: 8px; color: var(--dim) }
.channel:hover { background: var(--panel-2); color: var(--text) }
.channel.unread { color: var(--text); font-weight: 700 }
.channel.active { background: #262935; color: #fff }
.voice { border-radius: 8px; color: var(--dim) }
.voice:hover { background: var(--panel-2); color: var(--text) }
.voice.active { background: #1b2a22; color: var(--ok) }
.voice-user { border-radius: 8px; font-size: 12px }
.voice-user:hover { background: var(--panel-2) }
.voice-user.speaking { color: var(--ok) }
.voice-panel { background: #101116; border: 1px solid var(--line) }
.voice-panel .title { color: var(--ok); font-size: 12px; font-weight: 700 }

.chat { background: #16171d }
.chat-header { background: #16171d; border: 1px solid var(--line) }
.chat-header .title { font-size: 15px; font-weight: 700 }
.chat-header .topic { color: var(--dim); font-size: 12px }
.message { border-radius: 8px }
.message:hover { background: #1b1c23 }
.message.mentioned { background: rgba(255, 180, 84, 0.08); border: 1px solid rgba(255, 180, 84, 0.35) }
.message.editing { background: rgba(124, 92, 255, 0.12); border: 1px solid var(--accent) }
.message .author { font-size: 13px; font-weight: 700 }
.message .time { color: var(--dim); font-size: 10px }
.message .link { color: #6cb6ff }
.message .mention { color: var(--warn); font-weight: 700 }
.day { color: var(--dim); border-color: var(--line); font-size: 11px; font-weight: 600 }
.typing { color: var(--dim); font-size: 11px }
.composer .input { background: #1f2128; border-radius: 12px }

.members { background: var(--panel); width: 232px }
.member { border-radius: var(--radius) }
.member:hover { background: var(--panel-2) }
.member .name { font-weight: 600 }
.activity { color: var(--dim); font-size: 11px }
.activity.playing { color: var(--ok) }
.speaking { border: 2px solid var(--ok); border-radius: 8px }
.selected { background: rgba(124, 92, 255, 0.12); border: 2px solid var(--accent); border-radius: 6px }
.nametag { background: rgba(14, 15, 19, 0.82); border-radius: 9px; font-size: 11px; font-weight: 600 }
.nametag.me { background: rgba(124, 92, 255, 0.88); color: #fff }
.nametag .activity { background: rgba(14, 15, 19, 0.75); border-radius: 8px; font-size: 10px }
.nametag .activity.playing { background: rgba(18, 54, 36, 0.88); color: var(--ok) }

.bubble { background: #f4f5f8; border-radius: 12px; color: #15161b; font-size: 12px }
.poster .title { color: #fff; font-size: 12px; font-weight: 700 }
.poster .subtitle { color: #d8dbe6; font-size: 9px; font-weight: 600 }
.board { color: #1c1e25; font-size: 11px; font-weight: 700 }
.room-title { background: rgba(14, 15, 19, 0.7); border-radius: 10px; color: #d8dbe6; font-size: 11px; font-weight: 700 }
.minimap { background: rgba(14, 15, 19, 0.85); border: 1px solid var(--line); border-radius: 10px }

.decor { background: rgba(19, 20, 25, 0.97); border: 1px solid var(--line); border-radius: 16px }
.item { background: var(--panel-2); border-radius: var(--radius); color: var(--dim); font-size: 11px }
.item:hover { background: #282b35; color: var(--text) }
.item.active { background: rgba(124, 92, 255, 0.25); border: 2px solid var(--accent); color: #fff }

.games { background: #16171d }
.games .title { font-size: 22px; font-weight: 700 }
.games .score { font-size: 30px; font-weight: 700 }
.games .clock { color: var(--dim); font-size: 18px; font-weight: 700 }
.games .big { color: #fff; font-size: 48px; font-weight: 700 }
.games .tag-name { color: #fff; font-size: 10px; font-weight: 600 }
.games .tag-name.me { color: var(--warn); font-weight: 700 }
.card { background: var(--panel-2); border: 1px solid var(--line); border-radius: 14px }
.card:hover { background: #23252e; border-color: var(--accent) }
.card .name { font-size: 15px; font-weight: 700 }
.card .go { color: var(--accent); font-size: 12px; font-weight: 700 }
.slot { background: #14151b; border: 1px solid #353945; border-radius: var(--radius); color: var(--dim); font-size: 12px }
.slot:hover { border-color: var(--accent); color: var(--text) }
.arena { background: #13241b; border-color: rgba(255, 255, 255, 0.55); border-radius: 12px }
.arena .ring { background: #1d2b3a }
.arena .wall { background: #2a2d37; border: 1px solid #3a3e4a; border-radius: 6px }

.start { background: linear-gradient(#171523, #0e0f13) }
.start .title { font-size: 26px; font-weight: 700 }
.profile-card { background: var(--panel-2); border: 1px solid var(--line); border-radius: 18px }
.profile-card .title { font-size: 20px; font-weight: 700 }
.profile-card .dim { color: var(--dim); font-size: 12px }
.backdrop { background: rgba(5, 6, 9, 0.66) }
.modal { background: var(--panel); border-radius: 18px }
.modal .title { font-size: 18px; font-weight: 700 }
.modal .nav { background: #101116; border-radius: 14px }
.modal .row .name { font-size: 13px; font-weight: 600 }
.modal .row .activity.playing { color: var(--ok); font-size: 12px }
.row { background: var(--panel-2); border-radius: 10px }
.toggle { background: #353945; border-radius: 10px }
.toggle.active { background: var(--ok) }
.toggle .knob { background: #f4f5f8 }
.error { color: var(--warn); font-size: 11px }
.toast { background: #2a2d37; border-radius: 12px; font-weight: 600 }
)CSS";
  // The array is static, so the view stays valid for the whole run and each call returns the same
  // characters without copying them. The caller owns nothing and cannot edit the text through the
  // view; a changed look has to come from other text. The view starts with the newline that
  // follows the opening delimiter, which is plain whitespace to CSS.
  return kSheet;
}

} // namespace vl::css
