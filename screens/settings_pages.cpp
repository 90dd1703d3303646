// The voice and audio, activity and appearance pages of the settings, with
// the device and volume rows of the voice page and the two sharing switches
// the activity page and the wizard's room step both show.

#include "screens/layout.h"
#include "screens/renderer.h"
#include "screens/settings_layout.h"

#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vl {

// Shows a device between two arrows that step through the choices. The arrows' ids are the given
// name with ":-1" or ":1", so "input" yields "input:-1" and "input:1". The text is inset by 36 on
// both sides to stay clear of them.
void Renderer2D::deviceRow(const RenderModel& model, UiHitAreas& areas, std::u16string_view title,
                           std::string_view name, float x, float y, float c, std::u16string_view device) {
  label(title, x, y, c);
  box({x, y + 20, c, 36}, ".modal .row");
  const std::string n(name);
  iconButton(model, areas, ".modal", n + ":-1", {x + 2, y + 22, 30, 32}, "left", {}, false, {}, 16);
  iconButton(model, areas, ".modal", n + ":1", {x + c - 32, y + 22, 30, 32}, "right", {}, false, {}, 16);
  // An empty name is the system's default device.
  text(device.empty() ? u"El del sistema" : device, {x + 36, y + 20, c - 72, 36}, ".modal .row .name",
       Align::Center);
}

// The percentage shows the value itself while the slider shows its share of the maximum. A
// microphone gain of 1.5 with maximum 3 reads "150 %" with the slider at half. The maximum must
// not be zero, as it divides the value.
void Renderer2D::volumeRow(UiHitAreas& areas, std::u16string_view title, std::string_view name, float x, float y,
                           float c, float value, float maximum) {
  label(title, x, y, c - 60);
  text(volumePercent(value), {x + c - 60, y, 60, 16}, ".modal .dim", Align::Right);
  // The last argument is -1 because a volume has no live level to show; the sensitivity slider in
  // drawVoice passes the microphone's level there.
  slider(areas, name, {x + 4, y + 20, c - 8, 24}, value / maximum, -1);
}

// Takes a separate height for each switch so that every caller can space them to suit its own
// page.
void Renderer2D::shareToggles(const RenderModel& model, UiHitAreas& areas, float x, float gameY, float musicY,
                              float w) {
  toggle(model, areas, "toggle:game", x, gameY, w, u"Mostrar a qué estoy jugando",
         u"Tus amigos ven el juego y hace cuánto lo abriste", model.shareGame);
  toggle(model, areas, "toggle:music", x, musicY, w, u"Mostrar qué estoy escuchando",
         u"Spotify, VLC, foobar2000 y MusicBee", model.shareMusic);
}

void Renderer2D::drawVoice(const RenderModel& model, const RectF& r, UiHitAreas& areas) {
  const float x = r.x, y = r.y, w = r.w;
  // Two columns with a gap of 24: a page of 642 gives c = 309 and x2 = x + 333.
  const float c = (w - 24) / 2, x2 = x + c + 24;
  // Without a sound server one notice across the page replaces both device rows at the same
  // height, so the rows below do not move.
  if (model.soundServer) {
    deviceRow(model, areas, u"MICRÓFONO", "input", x, y, c, model.inputDevice);
    deviceRow(model, areas, u"SALIDA", "output", x2, y, c, model.outputDevice);
  } else {
    box({x, y + 20, w, 36}, ".modal .row");
    text(u"No hay servidor de sonido: la voz y los sonidos están apagados", {x + 12, y + 20, w - 24, 36},
         ".modal .row .name", Align::Center);
  }
  // The last number is the value at the slider's right end: 300 % for input, 200 % for output and,
  // further down, 150 % for the sounds.
  volumeRow(areas, u"VOLUMEN DE ENTRADA", "mic", x, y + 72, c, model.micGain, 3);
  volumeRow(areas, u"VOLUMEN DE SALIDA", "out", x2, y + 72, c, model.outputVolume, 2);
  button(model, areas, ".modal", "mic-test", {x, y + 130, 160, 36},
         model.micTest ? u"Terminar prueba" : u"Probar micrófono", model.micTest, {});

  const int32_t n = meterBars(w);
  if (n > 0) {
    // The three colours are looked up once, before the loop, since they are the same for every
    // bar.
    const css::Color hot = fillOf(".status-dnd"), lit = fillOf(".status-available"), off = fillOf(".slider");
    for (int32_t i = 0; i < n; ++i) {
      // With 51 bars and a level of 0.9, bars 0 to 45 are lit. Of these 44 and 45 take the hot
      // colour, because 20 * 44 = 880 is above 17 * 51 = 867.
      const bool on = meterLit(model.micLevel, i, n);
      fillRoundRect({x + 176 + 9 * static_cast<float>(i), y + 136, 5, 24}, 2,
                    on ? (meterHot(i, n) ? hot : lit) : off);
    }
  }

  // From here on Y is a running position, because the threshold slider below is not always there.
  float Y = y + 182;
  toggle(model, areas, "toggle:auto", x, Y, w, u"Sensibilidad automática", u"Se adapta al ruido de tu habitación",
         model.autoSensitivity);
  Y += 54;
  // The manual threshold is shown only while automatic sensitivity is off. It adds 46 to Y, and
  // without it the later rows close up.
  if (!model.autoSensitivity) {
    // A threshold of 4500 is the slider's full length, so 2250 sits at half. The cast comes before
    // the division, which would otherwise drop the fraction if the threshold is an integer. The
    // level is passed along so both can be compared on one scale.
    slider(areas, "sens", {x + 4, Y, w - 8, 24}, static_cast<float>(model.vadThreshold) / 4500, model.micLevel);
    text(u"Solo se manda lo que pasa el punto", {x, Y + 22, w, 16}, ".modal .dim", Align::Left);
    Y += 46;
  }
  toggle(model, areas, "toggle:noise", x, Y, w, u"Reducir ruido",
         u"Saca el zumbido grave y baja lo que queda entre palabras", model.noiseReduction);
  Y += 54;
  // The switch gives up 170 on its right for the key button, which is 160 wide with a gap of 10.
  toggle(model, areas, "ptt", x, Y, w - 170, u"Pulsar para hablar", u"Anda con el juego en primer plano",
         model.pushToTalk);
  // While a key press is awaited the button shows a prompt in place of the current key.
  button(model, areas, ".modal", "ptt-key", {x + w - 160, Y, 160, 48},
         model.pttKeyArmed ? std::u16string(u"Apretá una tecla...") : u"Tecla: " + utf8ToWide(model.pttKey),
         model.pttKeyArmed, {});
  toggle(model, areas, "toggle:sounds", x, Y + 54, c, u"Avisos", u"Mates, menciones y grupos", model.sounds);
  volumeRow(areas, u"VOLUMEN DE LOS SONIDOS", "sounds", x2, Y + 56, c, model.soundsVolume, 1.5f);
}

void Renderer2D::drawActivity(const RenderModel& model, const RectF& r, UiHitAreas& areas) {
  const float x = r.x, y = r.y, w = r.w;
  shareToggles(model, areas, x, y, y + 56, w);

  label(u"AHORA", x, y + 128, w);
  box({x, y + 150, w, 40}, ".modal .row");
  // The hidden text stands unless the game is shared. If it is shared but the own member is not in
  // the house, the row stays blank.
  std::u16string now = u"Tu actividad está oculta";
  if (model.shareGame) {
    const auto me = model.house.users.find(model.myId);
    now = me == model.house.users.end() ? std::u16string() : utf8ToWide(activityOf(me->second).text);
  }
  text(now, {x + 14, y + 150, w - 28, 40}, ".modal .row .name", Align::Left);

  label(u"AGREGAR UN JUEGO QUE NO RECONOCE", x, y + 210, w);
  paragraph(model.lastProgram.empty()
                ? std::u16string(u"Abrí el juego, volvé acá y ponele nombre.")
                : u"Último programa que usaste: " + utf8ToWide(model.lastProgram) + u". Ponele el nombre del juego.",
            {x, y + 230, w, 34}, ".modal .dim", Align::Left);
  input(model, areas, ".modal", Field::GameName, {x, y + 254, w - 100, 32}, u"Nombre del juego", false);
  // The flag is on only once a last program is known, matching the paragraph above, which then
  // names that program.
  button(model, areas, ".modal", "game:add", {x + w - 92, y + 254, 92, 32}, u"Agregar", !model.lastProgram.empty(),
         {});
  paragraph(u"Solo se compara el nombre de los programas abiertos con la lista de juegos de config/rules.json. "
            u"Lo que no está en la lista no se envía a nadie.",
            {x, y + 302, w, 40}, ".modal .dim", Align::Left);
}

// Lays the page out from top to bottom, where the number of themes and of style errors moves what
// follows. T ends as the top of the last theme row and E as the end of the errors; everything
// below is placed from one of them.
void Renderer2D::drawAppearance(const RenderModel& model, const RectF& r, UiHitAreas& areas) {
  static constexpr std::array<std::u16string_view, 3> kModes{u"Según la hora", u"Día", u"Noche"};
  const float x = r.x, y = r.y, w = r.w;

  label(u"TEMA", x, y, w);
  // Columns of at least 118; a width no window has still gets one.
  const double across = std::floor(static_cast<double>(w) / 118);
  // The finite test comes first because clamp would let a value that is not a number through to
  // the integer conversion. The lower bound of 1 also keeps the divisions by k below valid.
  const size_t k = std::isfinite(across) ? static_cast<size_t>(std::clamp(across, 1.0, 1000.0)) : 1;
  const float b = (w - static_cast<float>(k - 1) * 6) / static_cast<float>(k);
  // At most 12 themes are shown. With five columns that makes three rows and T ends at y + 98;
  // with no themes T keeps its starting value.
  const size_t shown = std::min<size_t>(model.themeNames.size(), 12);
  float T = y + 22;
  for (size_t i = 0; i < shown; ++i) {
    const std::string& name = model.themeNames[i];
    // Whole division picks the row and the remainder the column: with k = 5, theme 7 lands in row
    // 1, column 2.
    T = y + 22 + 38 * static_cast<float>(i / k);
    button(model, areas, ".modal", "theme:" + name,
           {x + static_cast<float>(i % k) * (b + 6), T, b, 32}, utf8ToWide(name), name == model.theme, {});
  }

  label(u"FONDO DEL CHAT", x, T + 50, w);
  input(model, areas, ".modal", Field::Background, {x, T + 72, w - 172, 32}, u"https://... o la ruta de una imagen",
        false);
  button(model, areas, ".modal", "background:set", {x + w - 166, T + 72, 80, 32}, u"Aplicar", true, {});
  button(model, areas, ".modal", "background:clear", {x + w - 80, T + 72, 80, 32}, u"Quitar", false, {});

  label(u"CSS PROPIO", x, T + 122, w);
  button(model, areas, ".modal", "css:edit", {x, T + 144, 150, 32}, u"Abrir theme.css", true, {});
  button(model, areas, ".modal", "css:help", {x + 156, T + 144, 100, 32}, u"Ver guía", false, {});
  text(u"Los cambios se ven al guardar", {x + 270, T + 144, w - 270, 32}, ".modal .dim", Align::Left);

  // Only the first three errors are listed, 17 apart. Two errors put E at T + 216, and none leaves
  // it at T + 182.
  const size_t errors = std::min<size_t>(model.styleErrors.size(), 3);
  for (size_t i = 0; i < errors; ++i)
    text(utf8ToWide(model.styleErrors[i]), {x, T + 182 + 17 * static_cast<float>(i), w, 16}, ".modal .error",
         Align::Left);
  const float E = T + 182 + 17 * static_cast<float>(errors);

  label(u"LUZ DE LA CASA", x, E + 12, w);
  // The position in kModes is both the number in the id and the value compared with lightMode, so
  // reordering the names would change what each button stands for.
  for (size_t i = 0; i < kModes.size(); ++i)
    button(model, areas, ".modal", "light:" + std::to_string(i), {x + 126 * static_cast<float>(i), E + 34, 120, 32},
           kModes[i], model.lightMode == static_cast<int32_t>(i), {});
}

} // namespace vl
