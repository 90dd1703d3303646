#pragma once
// The main window of the interactive run and the owner of everything the
// run uses: the client session, the interface state and the text fields.
// Portable: it reaches the desktop window only through a WindowPort and
// hears from it through the WindowEvents it hands out, so a test builds a
// complete AppWindow with a fake record and no display.
//
// Threads: everything here runs on the window thread except wakeUiThread,
// the session callbacks (onChatMessage, onNudge, the stream intake and the
// sound handler, on the session's receiving thread) and the voice packet
// writer (on the voice capture path). toastMutex is the window's only lock.

#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/text_field.h"
#include "drawing/theme_store.h"
#include "host/match.h"
#include "media/audio_device.h"
#include "media/screen_share.h"
#include "media/screen_viewer.h"
#include "media/share_scout.h"
#include "media/share_sources.h"
#include "media/voice_engine.h"
#include "model/database.h"
#include "model/records.h"
#include "model/text.h"
#include "model/user_state.h"
#include "platform/clock.h"
#include "platform/x11_keys.h"
#include "screens/renderer.h"
#include "session/host_manager.h"
#include "shell/launch_options.h"
#include "shell/presence_detection.h"
#include "shell/search_worker.h"
#include "shell/sound_worker.h"
#include "shell/window_port.h"
#include "transport/voice_packet.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class WinWatcher;
// Defined with the presence routines, so this header needs no desktop types.
struct WinWatcherDrop {
  void operator()(WinWatcher* watcher) const;
};

// Tray menu commands.
inline constexpr int kTrayOpen = 1001;
inline constexpr int kTrayAuto = 1002;
inline constexpr int kTrayRoomFirst = 1003; // 1003..1007: rooms 0..4
inline constexpr int kTrayMute = 1008;
inline constexpr int kTrayDnd = 1009;
inline constexpr int kTrayQuit = 1099;

// Global hotkeys, all Ctrl+Shift.
inline constexpr int kHotkeyMute = 1; // A
inline constexpr int kHotkeyShow = 2; // M
inline constexpr int kHotkeyDnd = 3;  // D

// Bits of the held match keys.
inline constexpr int kMatchUp = 1;
inline constexpr int kMatchLeft = 2;
inline constexpr int kMatchDown = 4;
inline constexpr int kMatchRight = 8;
inline constexpr int kMatchAction = 16;

// What the frame period depends on, gathered by the tick.
struct FramePace {
  bool fast = false;      // someone walks, or a match is open in the games view
  bool busy = false;      // wizard, emotes panel, stream, mic test, settings or card, an emote
  bool nudges = false;    // received nudges still shown
  bool speaking = false;
  float micLevel = 0;
  int64_t sinceActivityMs = 0;
  AcLine ac = AcLine::Unknown;
};

// The frame timer's period in ms: 15 fast, 33 busy or recently active,
// otherwise 200, or 250 when the AC line is known to be offline.
int framePeriod(const FramePace& p);

class AppWindow {
public:
  // The sound devices come from audio: the system's sound server unless a
  // test hands in its own.
  explicit AppWindow(Clock clock = realClock());
  AppWindow(Clock clock, AudioSystem audio);
  // Releases what the members hold; the running parts were stopped when the
  // window was destroyed.
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Builds the window through port and starts everything; false when the
  // window cannot be made, and then nothing was started.
  bool create(const AppLaunchOptions& launch, WindowPort windowPort);
  // The events the desktop window reports to this object.
  WindowEvents events();
  // The icon beside the executable (assets/icons/app_icon.ico), else the
  // same relative path.
  static std::filesystem::path resolveAppIconPath();

  // --- window messages -------------------------------------------------
  void onDestroy();
  void onResize(int width, int height);
  // The drawing surface went away: what was made for it goes too.
  void onSurfaceLost();
  void onFocusOut();
  void onKeyUp(int32_t vk);
  void onChar(char16_t unit);
  void onTimer(int id);
  void onButtonDown(int button, int x, int y);
  void onButtonUp(int button, int x, int y);
  void onLeftClick(int x, int y);
  void onMouseWheel(int direction);
  void onDpiChanged(int newDpi);
  void onHotkey(int id);
  void onSessionLock(bool locked);
  void onSleep(bool suspending);
  void onCommand(int id);
  std::vector<TrayEntry> trayMenu();
  void onWake();
  // Any thread: queues one wake unless one is queued already.
  void wakeUiThread();
  void restoreFromTray();
  void setFullScreen(bool on);
  // Opens the next match this user creates: remembers the own matches
  // listed now, and the next wake opens the first own match not among them.
  void joinOwnMatchSoon();

  // --- frame tick and paint --------------------------------------------
  void onAnimTick();
  // One frame into the window's cairo context; false when the drawing
  // target must be recreated.
  bool onPaint(void* cairoContext, int width, int height);
  // The frame's model: the replica copy and the window's state.
  RenderModel buildModel();
  void bumpActivity();
  // The client session's voice packets, as the voice engine hands them over.
  void onVoicePacket(const VoicePacket& packet);
  // A stylesheet's picture text to a local file: a web address through the
  // image cache (empty until it has an answer), a relative path inside the
  // theme folder, an absolute one as it is.
  std::filesystem::path resolveImage(const std::string& text);
  // A shared picture's id to its stored file; empty while it is fetched.
  std::filesystem::path resolvePicture(const std::string& hash);

  // --- routines the later parts of the shell fill ------------------------
  void onKeyDown(int32_t vk, bool ctrl = false, bool shift = false);
  bool onEditingKey(int32_t vk, bool ctrl, bool shift);
  void setWalkKey(int32_t vk, bool down);
  void onMouseMove(int x, int y);
  void onTyped();
  void setToast(const std::string& text, int64_t forMs = 2600);
  // The session's news about the house file, one toast after another.
  void showSessionNotices(int64_t now);
  void copyText(const std::u16string& text);
  static std::string wideToUtf8(const std::u16string& text);
  void closeModal();
  std::filesystem::path pickFile(const std::string& filter);
  static std::string stemOf(const std::filesystem::path& path);
  void onWorldClick(Vec2 point);
  void onRightClick(int x, int y);
  void useNearestProp();
  void useProp(const std::string& propId);
  void playEmote(const std::string& emote);
  void goToMyRoom();
  void openPoster(const std::string& slot);
  void setDecorMode(bool on);
  void onDecorClick(Vec2 point);
  std::string placementErrorAt(const HouseState& house, Vec2 point) const;
  std::string propAt(Vec2 point) const;
  bool overWorld(Vec2 point) const;
  void saveItem();
  void paintRoom(bool floor, int32_t style);
  Match currentMatch();
  void sendMatchInput(bool force);
  void leaveMatchView(bool playing);
  void run(const std::string& id);
  void setView(int32_t view);
  void openChannel(int n);
  void openSearch();
  void submit(int32_t field);
  void sendChatDraft(const std::string& text);
  // Lines the host never took go back to the composer, with a toast.
  void giveBackUnsent(const std::vector<std::string>& lines);
  void editLastMessage();
  void runMessageAction(const std::string& verb, uint64_t id);
  void onChatMessage(const ChatMessage& message);
  void onNudge(const NudgeEvent& nudge);
  void onStreamPacket(const std::vector<uint8_t>& bytes);
  void onSound(const std::string& from, const std::string& id);
  void loadOlder();
  void openLink(const std::string& arg);
  void openInNotepad(const std::filesystem::path& path);
  // The CSS guide beside the user's stylesheet, else the one shipped in the
  // program's config folder; never an empty new one.
  void openCssGuide();
  void editBot(const HouseBot& bot);
  void addBotReply();
  void saveBot();
  void openCard(const std::string& userId);
  void runCardAction(const std::string& word);
  void startStep(int delta);
  bool makeRoom();
  bool joinRoom(const std::string& code);
  void enterRoom(RoomRole role);
  std::string inviteCode();
  void savePeers(const std::vector<std::string>& peers);
  void removePeer(int index);
  // Writes one key of the profile; false (after the error toast) when the
  // file could not be changed, so no caller reports a failed save as done.
  bool saveProfileField(const std::string& key, const JsonValue& value);
  void saveProfile();
  void toggleOption(const std::string& id);
  void applyAudio();
  void applyTheme(const std::string& theme, const std::string& backgroundUrl);
  // Rebuilds the stylesheet, points the renderer at it and drops the
  // background pictures, so a picture that failed or changed loads again.
  void loadTheme(const std::string& theme, const std::string& backgroundUrl);
  void saveShareOptions();
  void openSettings(int page);
  void setBanner(const std::string& banner);
  // Publishes the copies of options.name and options.sounds that the
  // session's receiving thread reads; called after every change of either.
  void publishChatOptions();
  // Saves a secret ("houseKey", "joinCode") protected. One that cannot be
  // protected is never written: the stored value stays and the profile
  // error shows. True when saved.
  bool saveProfileSecret(const std::string& key, const std::string& plain);
  std::string chatName() const;
  void nextDevice(bool capture, int step);
  // Looks for the sound server again; one that came up has its devices
  // opened at once.
  void checkSoundServer();
  // On the sound worker: whether there is a server, and its devices; a
  // server found again restarts a running engine on it.
  void lookForSoundServer();
  // The sound worker's last look, on the window thread.
  void takeSoundServer();
  void dragSlider();
  void dropSlider();
  bool captureKey(int32_t vk);
  void changeLook(const std::string& arg);
  Look randomLook();
  void onPresenceTick(bool force);
  PresenceDetection detectPresence();
  // The rules of rules.json and games.json, and the desktop they are
  // matched on unless one was handed in.
  void loadPresenceRules();
  void addGame(const std::string& name);
  void enterAway(const std::string& label);
  void leaveAway();
  void resumeAutoMode();
  void toggleDndStatus();
  void toggleMute();
  void toggleDeaf();
  // The own label and manual flag sent again with the voice flags as they are.
  void resendFlags();
  void addSound(const std::filesystem::path& file, const std::string& name);
  void addPicture(const std::filesystem::path& file);
  void addBanner(const std::filesystem::path& file);
  void downloadSound();
  void checkDownload();
  void onSoundMessage(const std::string& id);
  void openShare();
  void shareAction(const std::string& verb, int32_t value);
  void startShare();
  void stopShare(const std::string& toastText);
  void fillShare(RenderModel& model);
  void watch(const std::string& userId);

  // --- members, in declaration order ------------------------------------
  Clock clock;
  AppLaunchOptions options;
  WindowPort port;
  std::atomic<bool> windowUp{false}; // the window exists and takes wakes
  std::filesystem::path appIcon;
  bool trayAdded = false;
  Renderer2D renderer;
  // Presence rules and the desktop they are matched on; made by create
  // unless a test handed one in.
  std::unique_ptr<WinWatcher, WinWatcherDrop> watcher;
  std::string foregroundProgram;
  // Makes the own house's key, empty when the generator fails; unset, the
  // system's generator (randomHouseKey).
  std::function<std::string()> makeHouseKey;
  // The push-to-talk key's state on the display; made by create, and it
  // outlives the voice engine that polls it.
  std::shared_ptr<KeyState> pttKeys;
  VoiceEngine voice;
  // Whether the voice engine had a sound server at the last look the
  // window took over (soundServer) and at the sound worker's own.
  bool soundServer = true;
  std::atomic<bool> serverSeen{true};
  std::atomic<bool> serverLookPosted{false};
  std::atomic<bool> serverNews{false}; // serverSeen changed: the window wants a wake
  // The devices the sound worker listed last; empty without a server.
  std::mutex deviceNamesMutex;
  std::vector<std::u16string> inputNames, outputNames;
  HostManager session;
  // Emptied by the shutdown, which so joins the picture downloads.
  std::optional<ThemeStore> themes{std::in_place};
  // Where the program's own files sit (config/, assets/).
  std::filesystem::path programFolder = getExeDir();
  UiHitAreas hits;
  std::vector<std::string> localAddresses;
  bool presenceSentOnConnect = false;
  int64_t aloneToastMs = 0; // when the toast that this PC is alone last showed; 0: not alone
  bool pinned = false;
  bool hiddenInTray = false;
  int frameIntervalMs = 33;
  int32_t lightMode = LightMode::ByHour;
  std::array<TextField, Field::kCount> fields{};
  int32_t focus = Field::None;
  int32_t modal = ModalKind::None;
  int32_t settingsPage = 0;
  std::string cardUserId;
  std::string lastSentText;
  int32_t zoom = 2;
  std::array<uint8_t, 4> walkKeys{}; // up, left, down, right
  bool decorMode = false;
  std::string decorKind;
  std::string decorMoveId;
  bool decorFlip = false;
  int32_t decorTab = 0;
  int32_t decorPage = 0;
  std::string posterSlot = "gaming";
  int32_t posterPreset = 0;
  int32_t view = MainView::House;
  int32_t panel = PanelKind::None;
  bool wizardOn = false;
  bool wizardJoining = false;
  int32_t wizardStep = 0;
  std::vector<ChatMessage> olderMessages;
  std::vector<ChatMessage> searchResults;
  std::vector<Database::Played> played;
  int64_t minuteStampMs = 0;
  std::string draggedSlider;
  bool capturingPttKey = false;
  HouseBot botDraft;
  std::string soundDownloadUrl;
  int32_t openMatchId = 0;
  int32_t matchSize = 1;
  int32_t matchKeys = 0;
  bool joinOwnMatchPending = false;
  std::set<int32_t> ownMatchesBefore; // own matches listed when the wait began
  int64_t matchKeysSentMs = 0;
  ScreenShare screenShare;
  ShareScout scout; // lists the share picker's sources while it is open
  std::optional<ShareSource> pickedSource;
  int32_t lastPaintedModal = 0;
  uint8_t shareTab = 0;
  bool shareAudioWarned = false;
  int32_t sharePage = 0;
  std::atomic<bool> shareEnded{false};
  ScreenViewer viewer;
  std::string watchedId;
  int32_t streamSize = StreamSize::Docked;
  int64_t lastMouseMoveMs = 0;
  std::string itemPicture;
  std::vector<uint8_t> itemPictureBytes;
  int32_t itemWidth = 1;
  int32_t itemHeight = 1;
  bool itemWall = false;
  int32_t channel = 0;
  float chatScroll = 0;
  float sideScroll = 0;
  uint64_t editingMessageId = 0;
  bool readMarksReady = false;
  std::array<uint64_t, 4> lastReadId{};
  std::array<int32_t, 4> unread{};
  Vec2 mousePos{-1, -1};
  std::string hoverAction;
  std::string hoverUser;
  std::string hoverProp;
  bool sessionLocked = false;
  bool away = false;
  bool preAwayMuted = false;
  UserStatus preAwayStatus = UserStatus::Available;
  bool preAwayManual = false;
  std::string preAwayLabel;
  std::atomic<bool> wakePending{false};
  std::string sentGame;
  int64_t gameStartMs = 0;
  std::string sentMusic;
  bool lastSentSpeaking = false;
  int64_t lastTickMs = 0;
  int64_t lastActivityMs = 0;
  std::mutex toastMutex;
  std::string toast;       // toastMutex
  int64_t toastUntilMs = 0; // toastMutex
  std::vector<NudgeEvent> nudges; // toastMutex
  std::vector<std::string> pendingNotices; // tick thread
  // What the receiving thread may read of the options (onChatMessage, the
  // nudge handler): copies the window thread publishes, never the options.
  mutable std::mutex chatOptionsMutex;
  std::string chatOptionsName;              // chatOptionsMutex
  std::atomic<bool> chatOptionsSounds{true};
  int clientWidth = 0;  // device pixels
  int clientHeight = 0;

  // --- sound clips, pictures, sharing and watching ----------------------
  // One drop's URIs as the window layer received them: the first local file
  // becomes a clip or a picture.
  void onDropFiles(const std::vector<std::string>& uris);
  // The sender's five network callbacks over the session's stream state;
  // they run on the share's threads.
  ScreenShare::Network shareNetwork();
  // The viewer handled one video packet (decode thread): acknowledged to the
  // host, and a key frame asked of watched's stream when one is needed.
  void onHandled(const std::string& watched, bool keyNeeded);

  // --- input, the dispatcher, the chat composer and chat notices ----------
  // What a paste inserts of the clipboard's text: up to the first NUL, at
  // most 4000 UTF-16 units, never half a surrogate pair.
  static std::u16string pasteUnits(std::string_view text);
  // The clipboard's answer to a paste asked while field had the focus.
  void onPasted(int32_t field, const std::string& text);
  // saveProfile as the profile page's commit does it, with its toast.
  void commitProfile();
  // What Enter in the chat composer makes of its trimmed text: the new text
  // of the message being edited, a background or theme change, nothing, a
  // host command, a chat message or a speech bubble.
  struct Draft {
    enum Kind { Edit, Background, Theme, Nothing, Command, Chat, Bubble } kind = Nothing;
    std::string text; // what is sent, or the background or theme name
  };
  static Draft readDraft(const std::string& text, bool editing, bool chatView);
  // The peer list with address added; none when it stays as it is (full
  // at sixteen, or the address already in it).
  static std::optional<std::vector<std::string>> peersWith(std::vector<std::string> peers,
                                                           const std::string& address);
  // Enter in the search box: runs the first row's action as a click would.
  void runFirstSearchRow();
  // The action of the search box's first row for model; empty when the
  // first row is a message hit or there is none.
  std::string firstSearchRowAction(const RenderModel& model) const;
  // The search worker's answer, kept while it answers the field's text.
  void takeSearchAnswer();
  // True when text holds '@' and name, or '@' and "todos", in any case.
  static bool mentions(std::u16string_view text, const std::u16string& name);
  int profileWriteFailures = 0; // profile writes that failed, counted up
  SearchWorker searcher{[this](const std::string& q) { return session.history.search(q, 12); },
                        [this] { wakeUiThread(); }};
  // Owns the voice engine's starts and stops once the window is created.
  SoundWorker soundWork{[this] {
    if (serverNews.exchange(false)) wakeUiThread();
  }};

private:
  float dpiScale() const;
  bool shutDown_ = false;
  void walkStep(float dt);
  // Speaking marks from the voice heard lately, and the members' volumes
  // handed to the voice engine.
  void markVoices(HouseState& copy);
  void countUnread(const HouseState& copy);
  // Draws the model into the window's context and fills the frame's hit
  // areas; false when the target must be recreated.
  bool drawFrame(const RenderModel& model, void* cairoContext, int width, int height, float scale,
                 UiHitAreas& frameHits);

  // --- house, decor, match glue, bots and the look editor ---------------
public:
  // Fills out with n random bytes for randomLook; false when the generator
  // failed. Empty: the system's generator.
  std::function<bool(uint8_t* out, size_t n)> lookBytes;
  // The first tile of def's footprint with the mouse at point (window DIPs
  // of the last frame): the mouse tile is its bottom row, centred, left of
  // centre for an even width.
  TileCoord footprintAt(const FurnitureDef& def, Vec2 point) const;

private:
  // One JSON text message through the session's connection.
  void sendToHost(const JsonValue& msg);
  // The last frame's minimap holds p; a minimap that was not drawn (zero
  // width) holds nothing.
  bool inMinimap(Vec2 p) const;
  // A bedroom (rooms 6 to 15) of somebody else or of nobody: the user may
  // change nothing there.
  bool othersBedroom(const HouseState& house, int room) const;
};

// Sound clips: "VLS1", then 1 to 600 ADPCM frames of 164 bytes (320
// samples of 16 kHz mono each), the coder state carried from frame to frame.
inline constexpr size_t kClipMaxFrames = 600;
inline constexpr size_t kClipMaxBytes = 4 + 164 * kClipMaxFrames;
// The clip of the samples: 1 to 600 frames, the last one padded with zeros.
std::vector<uint8_t> encodeClip(const std::vector<int16_t>& samples);
// The samples of a valid clip file; false for anything else.
bool decodeClip(const std::vector<uint8_t>& bytes, std::vector<int16_t>& samples);
// The extensions (lower case, with the dot) a dropped file counts as audio by.
const std::set<std::string>& kAudio();
// A downloaded sound's clip name: the URL's last path segment without its
// query, fragment and last extension, at most 32 bytes.
std::string clipNameOf(const std::string& url);

} // namespace vl
