#pragma once
// The test's own connection to the X server, to look at the window from
// outside and to act as another program would. Xlib stays in x_look.cpp.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vl::test {

class XLook {
public:
  XLook();
  ~XLook();
  XLook(const XLook&) = delete;
  XLook& operator=(const XLook&) = delete;
  bool ok() const { return display_ != nullptr; }

  // The top-level window with this title; 0 when there is none.
  unsigned long find(const std::string& title) const;
  bool viewable(unsigned long window) const;
  std::pair<int, int> size(unsigned long window) const;
  // What the window shows now, as BGRX rows of width * 4 bytes; empty when
  // it cannot be read (not mapped, gone).
  std::vector<uint8_t> pixels(unsigned long window, int& width, int& height) const;
  // Grabs Ctrl+Shift and the key on the root window with every lock state,
  // as another program holding a hotkey does; false when X refused.
  bool grabHotkey(uint32_t keysym);
  // Shows BGRA pixels (stride width * 4) in an override-redirect window at
  // the screen's top left, painted once the call returns; the window lives
  // as long as this connection. 0 when it could not be made.
  unsigned long showPicture(int width, int height, const uint8_t* bgra);
  // Puts each named keysym (as X names them: "ntilde", "U1F600") on a key
  // code nobody uses, so a typed character needs no remapping on the fly.
  bool mapSpareKeys(const std::vector<std::string>& names);

private:
  void* display_;
};

} // namespace vl::test
