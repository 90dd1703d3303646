// The screenshot dump: set-up, the 49 shots in their fixed order, the one
// result line.

#include "shell/qa_dump.h"

#include "drawing/theme_store.h"
#include "drawing/web_images.h"
#include "model/text.h"
#include "screens/renderer.h"
#include "shell/batch_modes.h"
#include "shell/launch_options.h"
#include "shell/qa_fixture.h"

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace vl {

namespace {

namespace fs = std::filesystem;

// The settings dialog over the chat view on one page, with the fields and
// the bot draft the pages show.
RenderModel settingsModel(const RenderModel& chat, int32_t page, const ThemeStore& themes) {
  RenderModel m = chat;
  m.modal = ModalKind::Settings;
  m.settingsPage = page;
  m.hoverId.clear();
  m.themeNames = themes.names();
  m.theme = "oscuro";
  m.lastProgram = "mijuego.exe";
  m.autoSensitivity = false;
  if (!m.house.bots.empty()) m.botDraft = m.house.bots.front();
  m.fields[Field::ProfileName].set(u"Norte");
  m.fields[Field::ProfileBio].set(u"Main support, mate amargo");
  m.fields[Field::BotName].set(u"Portero");
  m.fields[Field::BotGreeting].set(u"Hola {nombre}, pasá que hay mate");
  if (page == 1) {
    auto it = m.house.users.find("u_norte");
    if (it != m.house.users.end()) it->second.look = "2,2,9,2,12,0,11,3,3,6";
  }
  return m;
}

RenderModel startModel(const RenderModel& base, int32_t step) {
  RenderModel m = base;
  m.wizard = true;
  m.wizardStep = step;
  m.mapState = 0;
  m.fields[Field::ProfileName].set(u"Norte");
  m.fields[Field::ProfileBio].set(u"Main support, mate amargo");
  m.focus = step == 0 ? Field::ProfileName : Field::None;
  return m;
}

class Dump {
public:
  Dump(fs::path folder, const QaDumpSeam& seam, Clock clock)
      : folder_(std::move(folder)), seam_(seam), clock_(std::move(clock)) {}

  // False when the renderer cannot start.
  bool setUp() {
    renderer_ = std::make_unique<Renderer2D>();
    renderer_->clock = clock_;
    const bool up = seam_.init ? seam_.init(*renderer_) : renderer_->init();
    if (!up) return false;

    themes_ = std::make_unique<ThemeStore>();
    if (seam_.home.empty()) {
      themes_->folder = fs::path(resolveConfigPath("config/rules.json")).parent_path();
    } else {
      themes_->folder = seam_.home / "config";
      renderer_->assetHome = seam_.home;
    }
    loadTheme("", "");

    ThemeStore* themes = themes_.get();
    renderer_->imageResolver = [themes](std::string_view text) -> fs::path {
      if (text.substr(0, 8) == "https://" || text.substr(0, 7) == "http://") {
        fs::path path;
        if (themes->images.get(std::string(text), path) == WebImages::kPending) return {};
        return path;
      }
      const fs::path p{std::string(text)};
      if (p.is_absolute()) return p;
      return themes->folder / p;
    };
    return true;
  }

  void run() {
    const RenderModel base = qa::baseModel(clock_);
    const RenderModel chat = qa::chatModel(clock_);
    RenderModel decor = qa::decorModel(clock_);
    RenderModel games = qa::gamesModel(clock_);

    shot(base, "house");
    {
      RenderModel m = base;
      m.lightMode = LightMode::Night;
      shot(m, "night");
    }
    shot(decor, "decorate");
    // The floors tab continues from the decor model.
    decor.decorKind.clear();
    decor.decorTab = 10;
    decor.house.roomStyles[0] = RoomStyle{13, 7};
    shot(decor, "floors");
    shot(chat, "chat");
    shot(chat, "chat_min", 560, 420);
    shot(base, "house_min", 560, 420);

    for (int32_t page = 0; page < 8; ++page)
      shot(settingsModel(chat, page, *themes_), "settings_" + std::to_string(page));

    RenderModel start = base;
    for (int32_t step = 0; step < 4; ++step) {
      start = startModel(base, step);
      shot(start, "start_" + std::to_string(step));
    }
    // The join page continues from the last wizard step.
    start.wizardJoin = true;
    shot(start, "start_join");

    {
      RenderModel m = chat;
      m.role = 2;
      m.modal = ModalKind::Settings;
      m.settingsPage = 7;
      m.hosting = false;
      shot(m, "settings_guest");
    }
    {
      RenderModel m = base;
      m.hosting = m.connected = false;
      m.role = 2;
      shot(m, "room_closed");
    }
    static constexpr struct {
      int32_t panel;
      const char* name;
    } kPanels[4] = {{PanelKind::Emotes, "panel_emotes"},
                    {PanelKind::Sounds, "panel_sounds"},
                    {PanelKind::Rooms, "panel_rooms"},
                    {PanelKind::Status, "panel_status"}};
    for (const auto& p : kPanels) {
      RenderModel m = base;
      m.panel = p.panel;
      shot(m, p.name);
    }
    {
      RenderModel m = base;
      m.modal = ModalKind::Search;
      m.focus = Field::Search;
      m.fields[Field::Search].set(u"mo");
      for (const ChatMessage& c : m.house.chat)
        if (c.id == 2) m.searchHits = {c};
      shot(m, "search");
    }
    {
      RenderModel m = base;
      m.modal = ModalKind::Share;
      m.shareWindows = true;
      m.shareSelected = 1;
      m.shareEstimate = u"Hasta 5.0 Mbps de subida por cada persona que mira, desde la PC que tiene la "
                        u"casa abierta";
      m.shareTiles = qa::shareTiles();
      shot(m, "share");
      m.sharing = true;
      m.viewerNames = {"Sur", "Amigo 6"};
      m.shareStats = u"1920x1080 \u00b7 30 cuadros \u00b7 4.8 Mbps \u00b7 placa de video";
      shot(m, "share_on", 700, 560);
    }
    {
      RenderModel m = base;
      m.watchedId = "u_6";
      m.sharing = true;
      m.viewerNames = {"Sur", "Amigo 6"};
      Picture frame = qa::picture(1280, 720, 40);
      renderer_->setStreamFrame(frame.width, frame.height, std::move(frame.bytes));
      shot(m, "stream");
      m.streamSize = StreamSize::Full;
      shot(m, "stream_full");
      renderer_->setStreamFrame(0, 0, {});
    }

    // The match screens continue from the games model, its list kept.
    games.matches = {qa::match(GameKind::Football, 2, 0)};
    shot(games, "games");
    games.openMatchId = 1;
    static constexpr struct {
      GameKind kind;
      int32_t size;
      float seconds;
      const char* name;
    } kMatches[7] = {{GameKind::Football, 2, 0, "match_lobby"}, {GameKind::Football, 3, 9, "match_fulbo"},
                     {GameKind::Balloons, 4, 12, "match_globazos"}, {GameKind::Sumo, 2, 6, "match_sumo"},
                     {GameKind::Cycles, 2, 6, "match_motos"},       {GameKind::Four, 1, 70, "match_cuatro"},
                     {GameKind::Sumo, 1, 400, "match_end"}};
    for (const auto& k : kMatches) {
      games.match = qa::match(k.kind, k.size, k.seconds);
      shot(games, k.name);
    }

    {
      RenderModel m = chat;
      m.modal = ModalKind::Card;
      m.cardUserId = "u_6";
      shot(m, "card");
    }
    {
      RenderModel m = base;
      m.modal = ModalKind::Fridge;
      shot(m, "fridge");
    }
    {
      RenderModel m = base;
      m.modal = ModalKind::Poster;
      shot(m, "poster");
    }

    themeShot(chat, "neon", "", "theme_neon");
    themeShot(chat, "claro", "", "theme_claro");
    themeShot(chat, "terminal", "", "theme_terminal");
    themeShot(chat, "mate", "../assets/furniture/pileta.png", "theme_background");

    shot(base, "dpi125", 1400, 925, 120);
    shot(base, "dpi150", 1680, 1110, 144);
    {
      RenderModel m = base;
      m.zoom = 1;
      shot(m, "whole_house", 1560, 1400);
    }
  }

  // Everything the dump made, the renderer last (its resolver points into
  // the theme store).
  void tearDown() {
    if (renderer_) {
      renderer_->imageResolver = nullptr;
      renderer_->sheet = nullptr;
    }
    themes_.reset();
    renderer_.reset();
  }

  bool allGood() const { return allGood_ && count_ == kQaShotCount; }

private:
  // After every load the renderer is pointed at the rebuilt sheet, and the
  // background pictures of the old one are dropped, as a theme change in
  // the window does.
  void loadTheme(std::string_view theme, std::string_view background) {
    themes_->load(theme, background);
    renderer_->sheet = &themes_->sheet;
    renderer_->clearBackgroundBitmaps();
  }

  void themeShot(const RenderModel& chat, std::string_view theme, std::string_view background,
                 const std::string& name) {
    loadTheme(theme, background);
    shot(chat, name);
    loadTheme("", "");
  }

  void shot(const RenderModel& model, const std::string& name, int32_t width = 1120, int32_t height = 740,
            float dpi = 96) {
    const int32_t n = ++count_;
    const fs::path file = folder_ / ("qa_" + std::to_string(n) + "_" + name + ".png");
    UiHitAreas areas;
    const bool written = seam_.draw ? seam_.draw(*renderer_, model, width, height, file, dpi)
                                    : renderer_->renderToPng(model, width, height, file, dpi, areas);
    if (!written) {
      allGood_ = false;
      std::fprintf(stderr, "velmora: could not write %s\n", file.string().c_str());
    }
    if (seam_.shot) {
      QaShot s;
      s.number = n;
      s.name = name;
      s.model = &model;
      s.areas = &areas;
      s.file = file;
      s.width = width;
      s.height = height;
      s.dpi = dpi;
      s.written = written;
      seam_.shot(s);
    }
  }

  fs::path folder_;
  const QaDumpSeam& seam_;
  Clock clock_;
  std::unique_ptr<Renderer2D> renderer_;
  std::unique_ptr<ThemeStore> themes_;
  int32_t count_ = 0;
  bool allGood_ = true;
};

} // namespace

int runQaDump(std::string_view folder) { return runQaDump(folder, QaDumpSeam{}); }

int runQaDump(std::string_view folder, const QaDumpSeam& seam) {
  const fs::path out{std::u8string(folder.begin(), folder.end())};
  std::error_code ec;
  // A folder that cannot be made shows up as failed pictures.
  fs::create_directories(out, ec);

  const Clock clock = seam.clock.unixMs ? seam.clock : realClock();
  bool ok = false;
  {
    Dump dump(out, seam, clock);
    if (!dump.setUp()) {
      dump.tearDown();
      std::fputs("velmora: the renderer could not start\n", stderr);
      writeStdoutLine("QA_DUMP_INIT_FAIL");
      return 1;
    }
    dump.run();
    ok = dump.allGood();
    dump.tearDown();
  }
  writeStdoutLine(ok ? "QA_DUMP_OK" : "QA_DUMP_FAIL");
  return ok ? 0 : 1;
}

} // namespace vl
