#pragma once
// The local history: every chat message this PC has seen and the minutes
// each member played each game per day. SQLite is loaded at run time; when
// the library, one of its entry points or the file is missing, the history
// is off and every operation does nothing.
//
// Locking: open, saveMessages, removeMessage, search and mostPlayed take
// mutex() for their whole run. run and messages take nothing: whoever calls
// them holds mutex() around the call. The mutex is recursive, so holding it
// while calling an operation that takes it is fine.

#include "model/records.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vl {

class Database {
public:
  struct Played {
    std::string name;
    std::string game;
    int minutes = 0;
  };

  // A statement parameter: a 64-bit integer or a UTF-8 text.
  using Param = std::variant<int64_t, std::string>;

  // The current row of a running statement, for a row callback.
  class Row {
  public:
    std::string text(int column) const;  // NULL gives ""
    int64_t int64(int column) const;

  private:
    friend class Database;
    Row(const Database& db, void* stmt) : db_(db), stmt_(stmt) {}
    const Database& db_;
    void* stmt_;
  };

  // Statements the callers run themselves.
  // Parameters: channel, time stamp to stay below, limit.
  static constexpr const char* kOlderPage =
      "SELECT channel,ts,author_id,author,text,edited FROM messages WHERE channel=? AND ts<? "
      "ORDER BY ts DESC LIMIT ?";
  // Parameters: user id, name, game, day (days since the epoch, UTC), minutes.
  static constexpr const char* kPlayedMinute =
      "INSERT INTO played VALUES(?,?,?,?,?) ON CONFLICT DO UPDATE SET "
      "minutes=minutes+excluded.minutes, name=excluded.name";

  // libraryName: the SQLite library's soname.
  explicit Database(std::string libraryName = "libsqlite3.so.0");
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (or reopens) the history file; an empty path does nothing.
  void open(const std::string& path);
  // True while a connection is open.
  bool isOpen() const;
  std::recursive_mutex& mutex() const { return mutex_; }

  // Runs one statement; the caller holds mutex().
  void run(const std::string& sql, const std::vector<Param>& params,
           const std::function<void(const Row&)>& onRow = {});
  // Runs a query whose rows are the six message columns; the caller holds mutex().
  std::vector<ChatMessage> messages(const std::string& sql, const std::vector<Param>& params);

  // Stores or updates the messages in one transaction.
  void saveMessages(const std::vector<ChatMessage>& list);
  void removeMessage(const ChatMessage& message);
  // The newest messages whose text or author contains the query literally.
  std::vector<ChatMessage> search(const std::string& query, int limit);
  // Minutes per member and game since the given day, most first.
  std::vector<Played> mostPlayed(int64_t sinceDay, int limit);

  // The LIKE pattern for a literal search: %, _ and \ escaped with \.
  static std::string likePattern(std::string_view query);

private:
  struct Api;
  bool load();

  mutable std::recursive_mutex mutex_;
  std::string libraryName_;
  void* library_ = nullptr;  // stays loaded for the life of the program
  bool lookedUp_ = false;
  bool apiOk_ = false;
  void* connection_ = nullptr;
  // The nine entry points, in lookup order.
  void* fn_[9] = {};
};

} // namespace vl
