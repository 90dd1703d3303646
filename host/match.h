#pragma once
// One mini-game match: two teams, the lobby rules, the five games' simulation
// and the wire form every PC draws from. Only the host steps a match; the
// simulation is plain float arithmetic in a fixed order, so the same seed and
// the same inputs give the same match.

#include "model/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// Follows the rows of kGames.
enum class GameKind : int32_t { Football = 0, Balloons = 1, Sumo = 2, Cycles = 3, Four = 4 };

struct Match {
  // Phases.
  static constexpr int32_t kLobby = 0;
  static constexpr int32_t kCountdown = 1;
  static constexpr int32_t kPlaying = 2;
  static constexpr int32_t kOver = 3;

  // Held controls.
  static constexpr int32_t kUp = 1;
  static constexpr int32_t kLeft = 2;
  static constexpr int32_t kDown = 4;
  static constexpr int32_t kRight = 8;
  static constexpr int32_t kAction = 16;

  // Boards.
  static constexpr int kCycleCols = 64;
  static constexpr int kCycleRows = 35;
  static constexpr size_t kCycleCells = 2240;
  static constexpr int kFourCols = 7;
  static constexpr int kFourRows = 6;
  static constexpr size_t kFourCells = 42;

  struct Player {
    std::string id;  // a bot's id begins with "bot-"
    std::string name;
    int32_t team = 0;
    bool bot = false;
    float x = 0, y = 0;  // arena units, or column and row in light cycles
    float vx = 0, vy = 0;
    float ax = 1, ay = 0;  // aim, a unit vector
    int32_t keys = 0;
    int32_t hp = 3;
    bool alive = true;
    float cooldown = 0;
    float respawn = 0;
    int32_t heading = 3;  // 0 up, 1 left, 2 down, 3 right
    int32_t lastHeading = 3;
    float thinkTimer = 0;
    int32_t pts = 0;
  };

  struct Shot {
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    int32_t team = 0;  // -1: spent, removed at the end of the step
    std::string thrower;
  };

  // A balloon-fight wall: x, y, width, height.
  struct Wall {
    float x, y, w, h;
  };
  static constexpr Wall kWallsAt[5] = {
      {180, 90, 30, 90}, {180, 260, 30, 90}, {590, 90, 30, 90}, {590, 260, 30, 90}, {370, 170, 60, 100}};

  int32_t id = 0;
  GameKind kind = GameKind::Football;
  int32_t size = 1;  // players per team
  int32_t phase = kLobby;
  std::string owner;
  std::vector<Player> players;
  int32_t s0 = 0, s1 = 0;
  float time = 0;
  float bx = 400, by = 220;
  float bvx = 0, bvy = 0;
  std::vector<Shot> shots;
  std::string grid;
  int32_t turn = 0;
  int32_t winner = -1;
  float matchClock = 180;
  float bikeAcc = 0;
  uint32_t rng = 1;
  std::string lastKicker;

  // Lobby.
  bool join(const std::string& id, const std::string& name, int team);
  void leave(const std::string& id);
  void start(uint32_t seed);
  void addBot(int team);
  void newRound();
  uint32_t nextRandom();

  // Goals, knock-outs or rounds that win a match of this kind.
  static int32_t target(GameKind kind);
  // Sumo and light cycles: once at most one team still has a player in play,
  // the round ends (a draw replays it, else the standing team scores).
  void endRoundWhenOneTeamStands();

  // One 1/60 s step of a match in its countdown or play: clocks, cooldowns,
  // bot decisions, the game's step and the end of time. True when the match
  // ended in this step.
  bool step(float dt);

  // Football and sumo.
  void stepFootball(float dt);
  void stepSumo(float dt);
  void separate(float e);
  // The two halves of a football step around the separation of the players.
  void footballMove(float dt);
  void footballBall(float dt);

  // Balloon fight.
  void stepBalloons(float dt);
  static bool blocked(float x, float y, float r);

  // Light cycles and connect four.
  void stepBikes(float dt);
  void stepFour();
  void playColumn(int col);
  bool fourAt(int col, int row, char piece) const;

  // Bot players.
  void think(Player& p, float dt);
  void thinkBike(Player& p);
  // The connect-four column for team t, or -1 for none.
  int fourChoice(int t);

  // Wire form.
  JsonValue toJson() const;
  static Match fromJson(const JsonValue& v);
  // Run-length text of a grid, and its reader (empty beyond 2240 cells).
  static std::string encodeGrid(std::string_view cells);
  static std::string decodeGrid(std::string_view text);
};

} // namespace vl
