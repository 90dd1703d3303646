#pragma once
// The snapshot one frame of the interface is drawn from: a copy of the house
// and the window's own state. A plain value: drawing only reads it, the
// shell builds a fresh one every paint, and the screenshot dump copies and
// changes it. A copy shares the share dialog's thumbnails, never the house.

#include "drawing/text_field.h"
#include "host/match.h"
#include "media/picture.h"
#include "model/catalog.h"
#include "model/database.h"
#include "model/house_state.h"
#include "model/map_grid.h"
#include "model/records.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vl {

// The interface's enumerations; the model holds them as int32_t.
struct MainView {
  enum Value : int32_t { House = 0, Chat = 1, Games = 2 };
};
struct PanelKind {
  enum Value : int32_t { None = 0, Emotes = 1, Sounds = 2, Rooms = 3, Status = 4 };
};
struct ModalKind {
  enum Value : int32_t {
    None = 0,
    Settings = 1,
    Fridge = 2,
    Poster = 3,
    Card = 4,
    AddItem = 5,
    Search = 6,
    Share = 7,
  };
};
struct LightMode {
  enum Value : int32_t { ByHour = 0, Day = 1, Night = 2 };
};
struct StreamSize {
  enum Value : int32_t { Docked = 0, Big = 1, Full = 2 };
};

struct RenderModel {
  // One source the share dialog offers.
  struct Tile {
    std::u16string title;
    std::u16string sizeText;                  // "<width>x<height>"
    std::shared_ptr<const Picture> thumbnail; // may be empty
    bool noSound = false; // a window that names no program: shared without its sound
    std::u16string refusal{}; // why it cannot be shared; empty when it can
  };

  HouseState house;
  std::string myId;
  bool hosting = false;
  bool connected = false;
  bool wrongKey = false;
  bool hasHouseKey = false;
  int32_t role = 1; // 0 neither, 1 owner, 2 guest
  bool portBusy = false;
  bool wizardJoin = false;
  bool internet = true;
  int32_t mapState = 0; // 1 asking the router, 2 open, 3 refused, 4 no public address
  bool voiceUdp = false;
  std::string sessionStatus;
  uint16_t port = 7744;
  std::vector<std::string> localIps;
  std::vector<std::string> peers;
  bool pinned = false;
  bool muted = false;
  bool deafened = false;
  bool pushToTalk = false;
  bool megaphone = false;
  bool sounds = true;
  std::string pttKey = "V";
  float micLevel = 0;
  int32_t lightMode = LightMode::ByHour;
  UserStatus myStatus = UserStatus::Available;
  int32_t modal = ModalKind::None;
  int32_t settingsPage = 0;
  std::string cardUserId;
  std::map<std::string, float> volumes; // member id -> playback volume
  int32_t view = MainView::House;
  int32_t panel = PanelKind::None;
  bool wizard = false;
  int32_t wizardStep = 0;
  std::string wizardNotice; // under the first step's page, e.g. a damaged profile
  std::vector<ChatMessage> olderMessages;
  std::vector<ChatMessage> searchHits;
  int32_t channel = 0; // index in kChatChannels
  float chatScroll = 0;
  float sidebarScroll = 0;
  std::array<int32_t, 4> unread{};
  uint64_t editingId = 0;
  std::array<TextField, Field::kCount> fields{};
  int32_t focus = Field::None;
  std::vector<std::string> themeNames;
  std::string theme;
  std::vector<std::string> styleErrors;
  bool shareGame = true;
  bool shareMusic = true;
  std::string lastProgram;
  std::u16string inputDevice;
  std::u16string outputDevice;
  bool soundServer = true; // false: no devices to offer, voice and sounds off
  float micGain = 1;
  float outputVolume = 1;
  float soundsVolume = 0.7f;
  int32_t vadThreshold = 900;
  bool autoSensitivity = true;
  bool noiseReduction = true;
  bool micTest = false;
  bool pttKeyArmed = false;
  int32_t pingMs = -1;
  bool historyAvailable = false;
  std::vector<Database::Played> mostPlayed;
  HouseBot botDraft;
  std::vector<Match> matches;
  Match match;
  int32_t openMatchId = 0;
  int32_t teamSize = 1;
  std::string watchedId;
  int32_t streamSize = StreamSize::Docked;
  bool noVideoDecoder = false;
  bool streamControls = true;
  float streamVolume = 1;
  bool sharing = false;
  std::vector<std::string> viewerNames;
  std::vector<Tile> shareTiles;
  bool shareWindows = false;
  int32_t shareSelected = -1;
  int32_t sharePage = 0;
  int32_t shareHeight = 1080;
  int32_t shareFps = 30;
  bool shareText = false;
  bool shareAudio = true;
  bool sharePickedNoSound = false; // the picked source is such a window
  bool shareHardware = true;
  std::u16string shareEstimate;
  std::u16string shareStats;
  std::string addItemPicture;
  int32_t addItemW = 1;
  int32_t addItemH = 1;
  bool addItemWall = false;
  bool decorMode = false;
  int32_t zoom = 2;
  std::string decorKind;
  std::string movingPropId;
  bool ghostFlip = false;
  int32_t decorTab = 0;
  int32_t decorPage = 0;
  std::string placementError;
  Vec2 cursor{-1, -1};
  bool cursorOverWorld = false;
  std::string posterSlot = "gaming";
  int32_t posterPreset = 0;
  std::string toast;
  int64_t toastUntil = 0; // monotonic ms
  std::vector<NudgeEvent> nudges;
  std::string hoverId;
  std::string hoverUser;
  std::string hoverProp;
};

} // namespace vl
