// The keyboard and the mouse: the global shortcuts, the editing keys of the
// focused field, walking, hover, and the small routines many actions share
// (toast, clipboard, closing a dialog, the file dialog).
#include "shell/app_window.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>

namespace vl {
namespace {

// Turns key presses, pasted text and pointer moves into changes of the window's state. A pressed
// key is offered to key capture, Ctrl+K, the focused field, Esc, Tab, the other Ctrl shortcuts,
// the match and the house, in that order, and the first that takes it ends the path. Editing keys
// and pastes that change a field end in onTyped, which tells the session, restarts the search and
// asks for a repaint. Whatever moves the focus here also clears walkKeys, so that a walk does not
// go on under a field.
constexpr int32_t kVkTab = 9;
constexpr int32_t kVkEscape = 27;
constexpr int32_t kVkSpace = 32;
constexpr int32_t kVkEnd = 35;
constexpr int32_t kVkHome = 36;
constexpr int32_t kVkLeft = 37;
constexpr int32_t kVkUp = 38;
constexpr int32_t kVkRight = 39;
constexpr int32_t kVkDown = 40;
constexpr int32_t kVkDelete = 46;

// Counts UTF-16 units, so a paste of characters that need a surrogate pair is cut after 2000 of
// them.
constexpr size_t kMaxPasteUnits = 4000;

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One step over the text: a surrogate pair counts as one.
size_t stepBack(const std::u16string& t, size_t p) {
  if (p == 0) return 0;
  // With one letter and one pair (3 units), a step from 3 lands on 1. An unpaired half counts as a
  // single unit.
  if (p >= 2 && isLowSurrogate(t[p - 1]) && isHighSurrogate(t[p - 2])) return p - 2;
  return p - 1;
}
size_t stepForward(const std::u16string& t, size_t p) {
  if (p >= t.size()) return t.size();
  if (p + 1 < t.size() && isHighSurrogate(t[p]) && isLowSurrogate(t[p + 1])) return p + 2;
  return p + 1;
}

// The walking slot of a key: 0 up, 1 left, 2 down, 3 right; -1 for others.
int walkSlot(int32_t vk) {
  // Windows key codes of letters are their uppercase ASCII codes, so the literals match with or
  // without Shift.
  switch (vk) {
  case kVkUp: case 'W': return 0;
  case kVkLeft: case 'A': return 1;
  case kVkDown: case 'S': return 2;
  case kVkRight: case 'D': return 3;
  default: return -1;
  }
}

// The match key a pressed key holds; 0 for other keys.
int matchBit(int32_t vk) {
  // The results are single bits that onKeyDown ORs into matchKeys. A key added here must be added
  // to matchBitOf too, or its release would not clear the bit.
  switch (vk) {
  case kVkUp: case 'W': return kMatchUp;
  case kVkLeft: case 'A': return kMatchLeft;
  case kVkDown: case 'S': return kMatchDown;
  case kVkRight: case 'D': return kMatchRight;
  case kVkSpace: return kMatchAction;
  default: return 0;
  }
}

const FileFilter& fileFilterNamed(const std::string& name) {
  // The extensions a dropped sound file may have.
  static const FileFilter audio{"Audio", {".mp3", ".wav", ".ogg", ".m4a", ".aac", ".wma", ".flac"}, {}};
  // The escapes spell one accented letter in UTF-8. They end at the g because it is not a
  // hexadecimal digit. Any name other than "Audio" gets this filter.
  static const FileFilter images{"Im\xC3\xA1genes", {}, {"image/*"}};
  return name == audio.name ? audio : images;
}

} // namespace

// --- keys ------------------------------------------------------------------

void AppWindow::onKeyDown(int32_t vk, bool ctrl, bool shift) {
  auto invalidate = [this] {
    if (port.invalidate) port.invalidate();
  };
  if (captureKey(vk)) {
    invalidate();
    return;
  }
  if (ctrl && vk == 'K') {
    // In the wizard only the field's editing would see it, and it passes
    // Ctrl+K on: nothing happens.
    if (wizardOn) return;
    if (modal == ModalKind::Search)
      closeModal();
    else
      openSearch();
    invalidate();
    return;
  }
  // A focused field takes all keys but Esc, Tab and Ctrl+K, M and D, so typing a W or an E neither
  // walks nor uses a prop.
  if (onEditingKey(vk, ctrl, shift)) return;

  auto dropFocus = [this] {
    if (focus != Field::None) {
      focus = Field::None;
      walkKeys = {};
    }
  };
  // The anchor at 0 and the caret at the end select the whole text, as Ctrl+A does.
  auto focusWhole = [this](int32_t f) {
    if (focus != f) walkKeys = {};
    focus = f;
    TextField& field = fields[static_cast<size_t>(f)];
    field.caret = field.text.size();
    field.anchor = 0;
  };

  // Each press undoes one layer, and the order of the tests decides which. While a piece is being
  // placed in decor mode, the first press drops the piece, the next clears the decor search if it
  // has text, and the last leaves decor mode.
  if (vk == kVkEscape) {
    if (streamSize == StreamSize::Full && !watchedId.empty()) {
      setFullScreen(false);
    } else if (editingMessageId != 0) {
      fields[Field::Chat].clear();
      editingMessageId = 0;
    } else if (wizardOn) {
      // The wizard cannot be left with Esc, and nothing changed, so no repaint is asked for.
      return;
    } else if (panel != PanelKind::None) {
      panel = PanelKind::None;
    } else if (modal != ModalKind::None) {
      closeModal();
    } else if (!decorKind.empty() || !decorMoveId.empty()) {
      decorKind.clear();
      decorMoveId.clear();
      decorFlip = false;
    } else if (!fields[Field::DecorSearch].text.empty()) {
      fields[Field::DecorSearch].clear();
    } else if (decorMode) {
      setDecorMode(false);
    } else if (!watchedId.empty()) {
      watch("");
    } else if (view != MainView::Chat) {
      dropFocus();
    }
    invalidate();
    return;
  }

  // Tab swaps between the two fields of the poster dialog or the wizard, and without a dialog
  // between chat and house. Other dialogs swallow it.
  if (vk == kVkTab) {
    if (modal == ModalKind::Poster) {
      focusWhole(focus == Field::PosterTitle ? Field::PosterPhrase : Field::PosterTitle);
    } else if (wizardOn) {
      focusWhole(focus == Field::ProfileName ? Field::ProfileBio : Field::ProfileName);
    } else if (modal == ModalKind::None) {
      setView(view == MainView::Chat ? MainView::House : MainView::Chat);
    }
    invalidate();
    return;
  }

  // Every Ctrl combination ends here, so Ctrl+W does not walk and Ctrl+E does not use a prop.
  if (ctrl) {
    if (vk == 'M') toggleMute();
    if (vk == 'D') toggleDeaf();
    invalidate();
    return;
  }

  const bool streamKeys = !watchedId.empty() && focus == Field::None;
  auto toggleFull = [this] { setFullScreen(streamSize != StreamSize::Full); };

  // This view takes all remaining keys, so the walking and house keys below are not reached from a
  // match.
  if (view == MainView::Games) {
    const int bit = matchBit(vk);
    if (openMatchId != 0 && modal == ModalKind::None && bit != 0) {
      const int keys = matchKeys | bit;
      if (keys == matchKeys) return; // a key repeat: nothing new to send
      matchKeys = keys;
      // Passing true skips the 50 ms spacing of sendMatchInput, so a change of keys goes out at
      // once.
      sendMatchInput(true);
    } else if (vk == 'F' && streamKeys) {
      toggleFull();
    }
    invalidate();
    return;
  }

  if (vk == 'F' && streamKeys && modal == ModalKind::None) {
    toggleFull();
  } else if (view == MainView::House && modal == ModalKind::None && !wizardOn) {
    if (vk == 'E') {
      useNearestProp();
    } else if (vk >= '1' && vk <= '9') {
      // Key 1 gives index 0 and key 9 gives index 8, so kEmotes must hold at least nine entries.
      if (!decorMode) playEmote(std::string(kEmotes()[static_cast<size_t>(vk - '1')].id));
    } else if (vk == 'B') {
      setDecorMode(!decorMode);
    } else if (vk == 'R') {
      if (!decorKind.empty() || !decorMoveId.empty()) decorFlip = !decorFlip;
    } else {
      setWalkKey(vk, true);
    }
  }
  invalidate();
}

bool AppWindow::onEditingKey(int32_t vk, bool ctrl, bool shift) {
  if (focus <= Field::None || focus >= static_cast<int32_t>(Field::kCount)) return false;
  TextField& f = fields[static_cast<size_t>(focus)];
  const std::u16string& t = f.text;
  // The text may have become shorter since the caret was set. The loops below index t from the
  // caret and rely on it lying within the text.
  f.caret = std::min(f.caret, t.size());
  f.anchor = std::min(f.anchor, t.size());
  const bool selection = f.caret != f.anchor;
  // Without Shift the anchor follows the caret and the selection goes; with Shift it stays, and
  // the selection spans the move.
  auto handled = [&] {
    if (!shift) f.anchor = f.caret;
    onTyped();
    return true;
  };

  switch (vk) {
  case kVkEnd:
    f.caret = t.size();
    return handled();
  case kVkHome:
    f.caret = 0;
    return handled();
  case kVkLeft:
    if (ctrl) {
      // Spaces first, then the word: in "one two" the caret goes from 7 to 4, then to 0.
      size_t p = f.caret;
      while (p > 0 && t[p - 1] == u' ') --p;
      while (p > 0 && t[p - 1] != u' ') --p;
      f.caret = p;
    } else if (selection && !shift) {
      f.caret = std::min(f.caret, f.anchor);
    } else {
      f.caret = stepBack(t, f.caret);
    }
    return handled();
  case kVkRight:
    if (ctrl) {
      // The word first, then the spaces, so in "one two" the caret goes from 0 to 4, the start of
      // the next word.
      size_t p = f.caret;
      while (p < t.size() && t[p] != u' ') ++p;
      while (p < t.size() && t[p] == u' ') ++p;
      f.caret = p;
    } else if (selection && !shift) {
      f.caret = std::max(f.caret, f.anchor);
    } else {
      f.caret = stepForward(t, f.caret);
    }
    return handled();
  case kVkUp:
    // Up is taken in every field but acts only in an empty chat field, so a draft is not
    // overwritten.
    if (focus != Field::Chat || !t.empty()) return true;
    if (view == MainView::Chat)
      editLastMessage();
    else
      f.set(utf8ToWide(lastSentText));
    onTyped();
    return true;
  case kVkDelete:
    // Without a selection, the character ahead is selected and then erased, which removes a
    // surrogate pair whole. At the end of the text nothing is erased.
    if (!f.eraseSelection() && f.caret < t.size()) {
      f.anchor = stepForward(t, f.caret);
      f.eraseSelection();
    }
    onTyped();
    return true;
  default:
    break;
  }

  if (ctrl) {
    switch (vk) {
    case 'A':
      f.anchor = 0;
      f.caret = t.size();
      onTyped();
      return true;
    case 'C':
    case 'X': {
      const size_t from = std::min(f.caret, f.anchor);
      const std::u16string picked = t.substr(from, std::max(f.caret, f.anchor) - from);
      copyText(picked);
      if (vk == 'X') f.eraseSelection();
      onTyped();
      return true;
    }
    case 'V':
      // The text arrives later; onPasted inserts it if the field still has
      // the focus.
      if (port.requestClipboard) {
        const int32_t asked = focus;
        port.requestClipboard([this, asked](const std::string& text) { onPasted(asked, text); });
      }
      return true;
    case 'K':
    case 'M':
    case 'D':
      return false; // the shortcuts'
    default:
      return true;
    }
  }
  // Characters arrive on their own; Esc and Tab are the shortcuts'.
  return vk != kVkEscape && vk != kVkTab;
}

std::u16string AppWindow::pasteUnits(std::string_view text) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  // No UTF-16 unit takes more than three bytes of UTF-8, so the units kept
  // all come from this many bytes.
  text = text.substr(0, 3 * kMaxPasteUnits);
  std::u16string units = utf8ToWide(text);
  if (units.size() > kMaxPasteUnits) {
    units.resize(kMaxPasteUnits);
    // The cut can fall inside a pair. Its first half is then dropped too, leaving 3999 units.
    if (isHighSurrogate(units.back())) units.pop_back();
  }
  return units;
}

void AppWindow::onPasted(int32_t field, const std::string& text) {
  if (!windowUp || field == Field::None || focus != field) return;
  fields[static_cast<size_t>(field)].insert(pasteUnits(text));
  onTyped();
}

void AppWindow::setWalkKey(int32_t vk, bool down) {
  const int slot = walkSlot(vk);
  if (slot < 0) return;
  const uint8_t held = down ? 1 : 0;
  // Key repeats stop here, and so do releases of keys that were not held, so neither counts as
  // activity.
  if (walkKeys[static_cast<size_t>(slot)] == held) return;
  walkKeys[static_cast<size_t>(slot)] = held;
  bumpActivity();
  // Walking needs the faster frame timer. Releasing the key does not slow it down again here.
  if (down && frameIntervalMs != 15) {
    frameIntervalMs = 15;
    if (port.setTimer) port.setTimer(kFrameTimer, 15);
  }
}

// --- mouse -------------------------------------------------------------------

void AppWindow::onMouseMove(int x, int y) {
  // Pixels become the units of the hit areas: at a scale of 1.5, x = 300 is 200.
  const float scale = dpiScale();
  mousePos = Vec2{static_cast<float>(x) / scale, static_cast<float>(y) / scale};
  lastMouseMoveMs = clock.steadyNow();
  if (!draggedSlider.empty()) {
    dragSlider();
    return;
  }
  const Hover now = resolveHover(hits, mousePos, overWorld(mousePos));
  // A piece being placed follows the pointer, so each move repaints. Otherwise only a change of
  // hover target does.
  const bool preview = decorMode && !decorKind.empty();
  if (!preview && now.action == hoverAction && now.user == hoverUser && now.prop == hoverProp) return;
  hoverAction = now.action;
  hoverUser = now.user;
  hoverProp = now.prop;
  bumpActivity();
  if (port.invalidate) port.invalidate();
}

// --- after typing --------------------------------------------------------------

void AppWindow::onTyped() {
  const std::u16string& chat = fields[Field::Chat].text;
  // Only a new message counts as typing, not an edit of a sent one nor text that starts with a
  // slash.
  if (focus == Field::Chat && view == MainView::Chat && editingMessageId == 0 && !chat.empty() &&
      chat[0] != u'/')
    session.sendTyping(channel);
  // A new filter may leave fewer pages, so paging starts over.
  if (focus == Field::DecorSearch) decorPage = 0;
  if (focus == Field::Search) {
    const std::string query = trimAscii(vl::wideToUtf8(fields[Field::Search].text));
    // The history answers on the search worker; the wake brings it back.
    if (query.size() > 2) {
      searcher.ask(query);
    } else {
      searcher.cancel();
      searchResults.clear();
    }
  }
  bumpActivity();
  if (port.invalidate) port.invalidate();
}

void AppWindow::takeSearchAnswer() {
  // Every wake calls this, whatever its cause, so finding no answer is normal. The comparison must
  // trim the field just as onTyped does, or answers would be dropped.
  std::optional<SearchWorker::Answer> answer = searcher.take();
  if (!answer) return;
  // An answer to an older text of the field is stale.
  if (answer->query == trimAscii(vl::wideToUtf8(fields[Field::Search].text)))
    searchResults = std::move(answer->hits);
}

// --- small routines --------------------------------------------------------------

void AppWindow::copyText(const std::u16string& text) {
  // Copying without a selection leaves the clipboard as it was.
  if (text.empty() || !port.setClipboard) return;
  port.setClipboard(vl::wideToUtf8(text));
}

// The vl:: is needed: inside the class the bare name finds this member, which would call itself.
std::string AppWindow::wideToUtf8(const std::u16string& text) { return vl::wideToUtf8(text); }

void AppWindow::closeModal() {
  modal = ModalKind::None;
  // Key capture and the microphone test belong to a dialog and must not outlive it.
  capturingPttKey = false;
  voice.micTest = false;
  const int32_t wanted = view == MainView::Chat ? Field::Chat : Field::None;
  if (focus != wanted) {
    focus = wanted;
    walkKeys = {};
  }
}

std::filesystem::path AppWindow::pickFile(const std::string& filter) {
  if (!port.pickFile) return {};
  return std::filesystem::path(port.pickFile(fileFilterNamed(filter)));
}

// Only the last extension goes: "door.old.wav" gives "door.old".
std::string AppWindow::stemOf(const std::filesystem::path& path) {
  return truncateUtf8(path.stem().string(), 32);
}

} // namespace vl
