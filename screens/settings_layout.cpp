/*
 * Turns model values into the numbers and texts that the settings pages and the start wizard draw,
 * without keeping any state between calls. Numbers that may be out of range or not finite are
 * brought into range before they become an index, a count or an integer. The connection texts are
 * picked by testing conditions in a fixed order, where the first match wins, so moving a test
 * changes what is shown.
 */
#include "screens/settings_layout.h"

#include "model/catalog.h"
#include "model/text.h"
#include "screens/layout.h"

#include <algorithm>
#include <cmath>

namespace vl {

size_t settingsPageIndex(int32_t page) {
  // The page list must not be empty, or this subtraction would wrap round.
  const size_t last = kSettingsPages().size() - 1;
  return page >= 0 && static_cast<size_t>(page) <= last ? static_cast<size_t>(page) : last;
}

size_t startStepIndex(int32_t step) {
  const int32_t last = static_cast<int32_t>(kStartSteps().size()) - 1;
  // Clamped while still signed, so that -1 becomes 0 and not a huge index.
  return static_cast<size_t>(std::clamp(step, 0, last));
}

float settingsTabWidth(float W) { return W < 760 ? 132.0f : 190.0f; }

bool isPictureHash(std::string_view banner) {
  return banner.size() == 32 && std::all_of(banner.begin(), banner.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

BannerColors bannerColors(std::string_view banner) {
  const std::string_view fallback = kBanners().front();
  const std::string_view text = banner.empty() || isPictureHash(banner) ? fallback : banner;
  // Without a comma the first substr takes the whole text, so "#ff0000" alone paints both ends in
  // the same red.
  const size_t comma = text.find(',');
  BannerColors c;
  if (!css::parseColor(text.substr(0, comma), c.from)) css::parseColor("#7c5cff", c.from);
  if (comma == std::string_view::npos || !css::parseColor(text.substr(comma + 1), c.to)) c.to = c.from;
  return c;
}

std::u16string volumePercent(double v) {
  double p = 100 * v + 0.5;
  // Not a number has to be caught before the clamp, which would pass it on to an undefined integer
  // conversion. A volume of 0.756 becomes 76.1 and reads "76 %".
  p = std::isnan(p) ? 0 : std::clamp(p, 0.0, 1000000.0);
  return decimal16(static_cast<int64_t>(p)) + u" %";
}

int32_t meterBars(float w) {
  // The first 176 units belong to the test button and its gap, and each bar takes 9. A page of 642
  // gets 51 bars.
  const double n = std::floor((static_cast<double>(w) - 176) / 9);
  // A width no window has (not finite) draws no meter rather than looping.
  return std::isfinite(n) && n > 0 ? static_cast<int32_t>(std::min(n, 100000.0)) : 0;
}

bool meterLit(float level, int32_t i, int32_t n) {
  // The comparison is strict, so level 0 lights nothing; level 0.5 with 20 bars lights bars 0 to
  // 9.
  return n > 0 && static_cast<double>(level) > static_cast<double>(i) / n;
}

// 17 / 20 in float is 0.85000002, which would light bar 17 of 20 red.
bool meterHot(int32_t i, int32_t n) { return 20 * static_cast<int64_t>(i) > 17 * static_cast<int64_t>(n); }

int32_t phaseAt(int64_t nowMs, int64_t periodMs, int32_t count) {
  if (periodMs <= 0 || count <= 0) return 0;
  int64_t q = nowMs / periodMs;
  // Division rounds toward zero, so readings below zero are moved down one: -1 with period 170 and
  // count 4 gives q = -1 and then frame 3.
  if (nowMs % periodMs < 0) --q;
  int64_t r = q % count;
  if (r < 0) r += count;
  return static_cast<int32_t>(r);
}

WizardLayout wizardLayout(float W, float H) {
  WizardLayout l;
  l.wide = W >= 860;
  if (l.wide) {
    // 356 is the card's 300 and a gap of 56. At W = 1200, g is 620, f is 112 and L is 468.
    l.g = std::min(W - 410, 620.0f);
    l.f = (W - (l.g + 356)) / 2;
    l.L = l.f + 356;
  } else {
    l.g = std::min(W - 110, 620.0f);
    l.f = (W - l.g) / 2;
    l.L = l.f;
  }
  l.T = (H - 580) / 2;
  if (!(l.T > 24)) l.T = 24;
  return l;
}

UserState profilePreview(const UserState& me, const RenderModel& model) {
  UserState u = me;
  u.name = wideToUtf8(model.fields[Field::ProfileName].text);
  u.bio = wideToUtf8(model.fields[Field::ProfileBio].text);
  return u;
}

std::u16string networkTitle(const RenderModel& m) {
  if (m.wrongKey) return u"La sala tiene otra clave: pedí un código nuevo";
  if (m.connected && m.hosting) return u"Tu sala está abierta en esta PC";
  if (m.connected) {
    const UserState* host = nullptr;
    for (const auto& [id, u] : m.house.users)
      if (u.isHost) host = &u;
    return u"En la sala de " + utf8ToWide(host ? host->name : m.sessionStatus);
  }
  if (m.portBusy) return u"El puerto " + decimal16(m.port) + u" lo está usando otro programa";
  if (m.role == 2) return u"La sala está cerrada";
  return u"Abriendo la sala...";
}

std::u16string networkSubtitle(const RenderModel& m) {
  std::u16string s;
  if (m.connected)
    s = std::u16string(u"Cifrado AES-256 · ") + (m.voiceUdp ? u"voz directa (UDP)" : u"voz por la conexión principal");
  else
    s = m.role == 2 ? u"Entrás solo cuando la abran" : u"Reintenta solo cada segundo";
  if (m.connected && !m.hosting && m.pingMs >= 0) s += u" · " + decimal16(m.pingMs) + u" ms";
  if (!m.historyAvailable) s += u" · sin historial largo";
  return s;
}

std::u16string internetSubtitle(const RenderModel& m) {
  const std::u16string_view ask = u"Le pide a tu router que deje pasar a quien tenga el código";
  if (!(m.internet && m.hosting)) return std::u16string(ask);
  if (!m.hasHouseKey) return u"Hace falta una clave para abrirla a internet";
  switch (m.mapState) {
  case 1: return u"Hablando con tu router...";
  case 2: return u"Abierta. Copiá el código ahora: ya lleva tu dirección de internet";
  case 3: return u"Tu router no lo permite: usen Tailscale, o activá UPnP";
  case 4: return u"Tu proveedor no te da una IP propia: usen Tailscale";
  default: return std::u16string(ask);
  }
}

} // namespace vl
