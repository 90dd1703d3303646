#include "model/database.h"

#include <dlfcn.h>

namespace vl {
namespace {

// The SQLite C interface as far as we use it; the library is loaded at run
// time, so its header is not needed.
using OpenFn = int (*)(const char*, void**);
using CloseFn = int (*)(void*);
using PrepareFn = int (*)(void*, const char*, int, void**, const char**);
using BindInt64Fn = int (*)(void*, int, long long);
using BindTextFn = int (*)(void*, int, const char*, int, void (*)(void*));
using StepFn = int (*)(void*);
using ColumnTextFn = const unsigned char* (*)(void*, int);
using ColumnInt64Fn = long long (*)(void*, int);
using FinalizeFn = int (*)(void*);

constexpr const char* kEntryPoints[9] = {
    "sqlite3_open",      "sqlite3_close_v2",   "sqlite3_prepare_v2",
    "sqlite3_bind_int64", "sqlite3_bind_text", "sqlite3_step",
    "sqlite3_column_text", "sqlite3_column_int64", "sqlite3_finalize",
};
enum { kOpen, kClose, kPrepare, kBindInt64, kBindText, kStep, kColumnText, kColumnInt64, kFinalize };

constexpr int kSqliteRow = 100;

// SQLITE_TRANSIENT: SQLite copies the text before bind returns.
using Destructor = void (*)(void*);
Destructor transient() { return reinterpret_cast<Destructor>(static_cast<intptr_t>(-1)); }

template <typename F>
F as(void* p) {
  return reinterpret_cast<F>(p);
}

constexpr const char* kSchema[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    "CREATE TABLE IF NOT EXISTS messages(channel TEXT, ts INTEGER, author_id TEXT, author TEXT, "
    "text TEXT, edited INTEGER, PRIMARY KEY(channel, ts, author_id)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS played(user TEXT, name TEXT, game TEXT, day INTEGER, minutes "
    "INTEGER, PRIMARY KEY(user, game, day)) WITHOUT ROWID",
};

constexpr const char* kUpsertMessage =
    "INSERT INTO messages VALUES(?,?,?,?,?,?) ON CONFLICT DO UPDATE SET text=excluded.text, "
    "edited=excluded.edited";
constexpr const char* kDeleteMessage = "DELETE FROM messages WHERE channel=? AND ts=? AND author_id=?";
constexpr const char* kSearch =
    "SELECT channel,ts,author_id,author,text,edited FROM messages WHERE text LIKE ? ESCAPE '\\' OR "
    "author LIKE ? ESCAPE '\\' ORDER BY ts DESC LIMIT ?";
constexpr const char* kRanking =
    "SELECT MAX(name),game,SUM(minutes) AS m FROM played WHERE day>=? GROUP BY user,game ORDER BY m "
    "DESC LIMIT ?";

} // namespace

std::string Database::Row::text(int column) const {
  const unsigned char* t = as<ColumnTextFn>(db_.fn_[kColumnText])(stmt_, column);
  return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

int64_t Database::Row::int64(int column) const {
  return as<ColumnInt64Fn>(db_.fn_[kColumnInt64])(stmt_, column);
}

Database::Database(std::string libraryName) : libraryName_(std::move(libraryName)) {}

Database::~Database() {
  std::lock_guard lock(mutex_);
  if (connection_) as<CloseFn>(fn_[kClose])(connection_);
  connection_ = nullptr;
}

bool Database::isOpen() const {
  std::lock_guard lock(mutex_);
  return connection_ != nullptr;
}

bool Database::load() {
  if (lookedUp_) return apiOk_;
  lookedUp_ = true;
  // By soname only, so the loader searches the system's library folders.
  library_ = ::dlopen(libraryName_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) return false;
  for (int i = 0; i < 9; ++i) {
    fn_[i] = ::dlsym(library_, kEntryPoints[i]);
    if (!fn_[i]) return false;
  }
  apiOk_ = true;
  return true;
}

void Database::open(const std::string& path) {
  if (path.empty()) return;
  std::lock_guard lock(mutex_);
  if (connection_) {
    as<CloseFn>(fn_[kClose])(connection_);
    connection_ = nullptr;
  }
  if (!load()) return;
  void* db = nullptr;
  if (as<OpenFn>(fn_[kOpen])(path.c_str(), &db) != 0) {
    if (db) as<CloseFn>(fn_[kClose])(db);
    return;
  }
  connection_ = db;
  for (const char* sql : kSchema) run(sql, {});
}

void Database::run(const std::string& sql, const std::vector<Param>& params,
                   const std::function<void(const Row&)>& onRow) {
  if (!connection_) return;
  void* stmt = nullptr;
  if (as<PrepareFn>(fn_[kPrepare])(connection_, sql.c_str(), -1, &stmt, nullptr) != 0) return;
  if (!stmt) return; // an empty statement: nothing to run or finalize
  int position = 1;
  for (const auto& p : params) {
    if (const auto* i = std::get_if<int64_t>(&p)) {
      as<BindInt64Fn>(fn_[kBindInt64])(stmt, position, static_cast<long long>(*i));
    } else {
      as<BindTextFn>(fn_[kBindText])(stmt, position, std::get<std::string>(p).c_str(), -1, transient());
    }
    ++position;
  }
  const Row row(*this, stmt);
  while (as<StepFn>(fn_[kStep])(stmt) == kSqliteRow) {
    if (onRow) onRow(row);
  }
  as<FinalizeFn>(fn_[kFinalize])(stmt);
}

std::vector<ChatMessage> Database::messages(const std::string& sql, const std::vector<Param>& params) {
  std::vector<ChatMessage> out;
  run(sql, params, [&](const Row& r) {
    ChatMessage m;
    m.id = 0;
    m.channel = r.text(0);
    m.ts = r.int64(1);
    m.authorId = r.text(2);
    m.author = r.text(3);
    m.text = r.text(4);
    m.edited = r.int64(5) != 0;
    out.push_back(std::move(m));
  });
  return out;
}

void Database::saveMessages(const std::vector<ChatMessage>& list) {
  std::lock_guard lock(mutex_);
  if (!connection_ || list.empty()) return;
  run("BEGIN", {});
  for (const auto& m : list) {
    run(kUpsertMessage, {m.channel, m.ts, m.authorId, m.author, m.text, int64_t{m.edited ? 1 : 0}});
  }
  run("COMMIT", {});
}

void Database::removeMessage(const ChatMessage& message) {
  std::lock_guard lock(mutex_);
  run(kDeleteMessage, {message.channel, message.ts, message.authorId});
}

std::string Database::likePattern(std::string_view query) {
  std::string p = "%";
  for (char c : query) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  p += '%';
  return p;
}

std::vector<ChatMessage> Database::search(const std::string& query, int limit) {
  std::lock_guard lock(mutex_);
  const std::string pattern = likePattern(query);
  return messages(kSearch, {pattern, pattern, int64_t{limit}});
}

std::vector<Database::Played> Database::mostPlayed(int64_t sinceDay, int limit) {
  std::lock_guard lock(mutex_);
  std::vector<Played> out;
  run(kRanking, {sinceDay, int64_t{limit}}, [&](const Row& r) {
    out.push_back(Played{r.text(0), r.text(1), static_cast<int>(r.int64(2))});
  });
  return out;
}

} // namespace vl
