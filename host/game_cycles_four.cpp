// The two grid games: light cycles and connect four.

#include "host/match.h"

#include <vector>

namespace vl {

// Runs two games on one flat grid string, indexed row * columns + column, where '.' is a free
// cell. stepBikes() turns keys into headings on every call, but moves the bikes only once 0.07 s
// have gathered, all at the same time, and then lets the round be settled. stepFour() plays for a
// bot or for a player whose time ran out, through playColumn(), which drops the piece, asks
// fourAt() for a win and passes the turn or ends the match.
void Match::stepBikes(float dt) {
  static constexpr int kDc[4] = {0, -1, 0, 1};
  static constexpr int kDr[4] = {-1, 0, 1, 0};
  static constexpr int32_t kTurnKeys[4] = {kUp, kLeft, kDown, kRight};

  for (Player& p : players) {
    if (p.bot) continue;  // bots set their heading themselves
    for (int d = 0; d < 4; ++d) {
      // Checked against the last move, so quick turns within one cell never reverse.
      if ((p.keys & kTurnKeys[d]) && (p.lastHeading + 2) % 4 != d) p.heading = d;
    }
  }

  bikeAcc += dt;
  if (bikeAcc < 0.07f) return;
  bikeAcc = 0;
  if (grid.size() != kCycleCells) return;

  const size_t n = players.size();
  std::vector<int> nc(n), nr(n);
  std::vector<char> crash(n, 0);
  for (size_t i = 0; i < n; ++i) {
    Player& p = players[i];
    if (!p.alive) continue;
    const int h = p.heading & 3;
    nc[i] = static_cast<int>(p.x) + kDc[h];
    nr[i] = static_cast<int>(p.y) + kDr[h];
    p.lastHeading = p.heading;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!players[i].alive) continue;
    if (nc[i] < 0 || nc[i] >= kCycleCols || nr[i] < 0 || nr[i] >= kCycleRows ||
        grid[static_cast<size_t>(nr[i] * kCycleCols + nc[i])] != '.') {
      crash[i] = 1;
      continue;
    }
    for (size_t j = 0; j < n; ++j) {
      if (j != i && players[j].alive && nc[j] == nc[i] && nr[j] == nr[i]) {
        crash[i] = 1;
        break;
      }
    }
  }
  for (size_t i = 0; i < n; ++i) {
    Player& p = players[i];
    if (!p.alive) continue;
    if (crash[i]) {
      p.hp = 0;
      p.alive = false;
      continue;
    }
    p.x = static_cast<float>(nc[i]);
    p.y = static_cast<float>(nr[i]);
    grid[static_cast<size_t>(nr[i] * kCycleCols + nc[i])] = static_cast<char>('a' + i);
  }

  endRoundWhenOneTeamStands();
}

// The clock runs down from 30: a bot moves once it reaches 29, while a person has until 0 before a
// column is chosen for him.
void Match::stepFour() {
  if (turn < 0 || static_cast<size_t>(turn) >= players.size()) return;
  const Player& p = players[static_cast<size_t>(turn)];
  if (p.bot ? time > 29.0f : time > 0.0f) return;
  const int col = fourChoice(p.team);
  if (col >= 0) playColumn(col);
}

// A bad column or a full one changes nothing, and the turn stays where it is.
void Match::playColumn(int col) {
  if (col < 0 || col >= kFourCols || grid.size() != kFourCells) return;
  if (turn < 0 || static_cast<size_t>(turn) >= players.size()) return;
  int row = -1;
  // Row 0 is the top, so the search from the last row finds where the piece lands.
  for (int r = kFourRows - 1; r >= 0; --r) {
    if (grid[static_cast<size_t>(r * kFourCols + col)] == '.') {
      row = r;
      break;
    }
  }
  if (row < 0) return;
  Player& p = players[static_cast<size_t>(turn)];
  const char piece = static_cast<char>('0' + (p.team & 1));
  grid[static_cast<size_t>(row * kFourCols + col)] = piece;
  if (fourAt(col, row, piece)) {
    p.pts += 1;
    (p.team == 0 ? s0 : s1) = 1;
    winner = p.team;
    phase = kOver;
    time = 0;
    return;
  }
  if (grid.find('.') != std::string::npos) {
    const int32_t sz = size < 1 ? 1 : size;
    // Alternates between the lower and upper half of the seats, moving one seat on after each
    // pair. With size 2 the order is 0, 2, 1, 3, 0.
    turn = turn < sz ? turn + sz : (turn - sz + 1) % sz;
    time = 30;
    return;
  }
  winner = -1;
  phase = kOver;
  time = 0;
}

// Counts the landing cell as one without reading it, then adds the matching cells on both sides
// along each line. Two to the left and one to the right give 1 + 1 + 2 = 4.
bool Match::fourAt(int col, int row, char piece) const {
  if (grid.size() != kFourCells) return false;
  static constexpr int kDirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  auto run = [&](int dc, int dr) {
    int n = 0;
    int c = col + dc, r = row + dr;
    // Three neighbours already complete a four, so no run needs to go further.
    while (n < 3 && c >= 0 && c < kFourCols && r >= 0 && r < kFourRows &&
           grid[static_cast<size_t>(r * kFourCols + c)] == piece) {
      ++n;
      c += dc;
      r += dr;
    }
    return n;
  };
  for (const auto& d : kDirs) {
    if (1 + run(d[0], d[1]) + run(-d[0], -d[1]) >= 4) return true;
  }
  return false;
}

} // namespace vl
