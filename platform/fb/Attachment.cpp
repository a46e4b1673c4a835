#include "platform/fb/Attachment.h"

#include "platform/fb/Handshake.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace fb {
namespace {

using Firebird::IMessageMetadata;
using Firebird::IXpbBuilder;

constexpr unsigned kUtf8CharSet = 4;

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Owns an XPB builder for the time of one call.
class Xpb {
public:
  explicit Xpb(unsigned kind) {
    Status st;
    builder_ = Util()->getXpbBuilder(&st, kind, nullptr, 0);
    st.Check();
  }
  ~Xpb() { builder_->dispose(); }
  void Add(unsigned char tag, const std::string& value) {
    Status st;
    builder_->insertString(&st, tag, value.c_str());
    st.Check();
  }
  void AddInt(unsigned char tag, int value) {
    Status st;
    builder_->insertInt(&st, tag, value);
    st.Check();
  }
  void AddTag(unsigned char tag) {
    Status st;
    builder_->insertTag(&st, tag);
    st.Check();
  }
  unsigned Length() {
    Status st;
    unsigned len = builder_->getBufferLength(&st);
    st.Check();
    return len;
  }
  const unsigned char* Buffer() {
    Status st;
    const unsigned char* buf = builder_->getBuffer(&st);
    st.Check();
    return buf;
  }

private:
  IXpbBuilder* builder_;
};

void FillDpb(Xpb& dpb, const ConnectParams& params) {
  dpb.Add(isc_dpb_user_name, params.user);
  if (!params.password.empty()) dpb.Add(isc_dpb_password, params.password);
  if (!params.role.empty()) dpb.Add(isc_dpb_sql_role_name, params.role);
  dpb.Add(isc_dpb_lc_ctype, params.charset);
  // A plain path must stay in-process even when a local server holds the file.
  if (!IsRemote(params.database)) dpb.Add(isc_dpb_config, "Providers=Engine12");
  // Bounds an attach whose link is silent before the server's first answer (the client's default is 180 s).
  else if (params.silentLinkSeconds > 0)
    dpb.AddInt(isc_dpb_connect_timeout, params.silentLinkSeconds);
}

std::vector<Column> DescribeColumns(IMessageMetadata* meta) {
  Status st;
  const unsigned count = meta->getCount(&st);
  st.Check();
  std::vector<Column> columns(count);
  for (unsigned i = 0; i < count; ++i) {
    Column& c = columns[i];
    c.name = meta->getAlias(&st, i);
    c.field = meta->getField(&st, i);
    c.relation = meta->getRelation(&st, i);
    c.type = meta->getType(&st, i) & ~1u;
    c.subType = meta->getSubType(&st, i);
    c.scale = meta->getScale(&st, i);
    c.length = meta->getLength(&st, i);
    c.charSet = meta->getCharSet(&st, i);
    c.nullable = meta->isNullable(&st, i);
    st.Check();
  }
  return columns;
}

// The error of a call the watch cut off: the log says why, and callers see a lost connection whatever the
// library made of the shutdown.
Error SilentLinkError(const Error& e, std::chrono::milliseconds bound) {
  std::vector<intptr_t> codes = e.Codes();
  if (!e.ConnectionLost()) codes.insert(codes.begin(), isc_network_error);
  return Error("Sem resposta do servidor de banco de dados em " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
                   " s; conexao encerrada. " + e.what(),
               std::move(codes), e.SqlCode());
}

// Status::Check for a call of a transaction or cursor, which may outlive its attachment: a cut link reads
// as lost, without reaching the attachment.
void CheckOnLink(Status& st, const WatchedLink* link) {
  try {
    st.Check();
  } catch (const Error& e) {
    if (link && link->Cut()) throw SilentLinkError(e, link->Bound());
    throw;
  }
}

// Runs a call that ends a handle (rollback, close, free, detach), marked on the link; false when it failed and
// the handle is still ours. Its release then comes after the mark, so never beside an abort under way.
template <class Call>
bool Ended(WatchedLink* link, Call&& call) {
  LinkCall mark(link);
  Status st;
  call(st);
  return !(st.Wrapper().getState() & Firebird::IStatus::STATE_ERRORS);
}

std::string ReadBlob(Attachment& att, Transaction& tra, const ISC_QUAD& id) {
  LinkCall call(att.Link());
  Status st;
  ISC_QUAD blobId = id;
  Firebird::IBlob* blob = att.Raw()->openBlob(&st, tra.Raw(), &blobId, 0, nullptr);
  st.Check();
  std::string out;
  char chunk[16384];
  for (;;) {
    unsigned got = 0;
    const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
    if (rc == Firebird::IStatus::RESULT_ERROR) {
      blob->close(&st);
      ThrowIfFailed(st.Wrapper());
    }
    if (rc == Firebird::IStatus::RESULT_NO_DATA) break;
    out.append(chunk, got);
  }
  blob->close(&st);
  st.Check();
  return out;
}

ISC_QUAD WriteBlob(Attachment& att, Transaction& tra, const std::string& bytes) {
  LinkCall call(att.Link());
  Status st;
  ISC_QUAD id{};
  Firebird::IBlob* blob = att.Raw()->createBlob(&st, tra.Raw(), &id, 0, nullptr);
  st.Check();
  constexpr size_t kSegment = 32768;
  for (size_t pos = 0; pos < bytes.size(); pos += kSegment) {
    const auto n = static_cast<unsigned>(std::min(kSegment, bytes.size() - pos));
    blob->putSegment(&st, n, bytes.data() + pos);
    if (st.Wrapper().getState() & Firebird::IStatus::STATE_ERRORS) {
      Status ignore;
      blob->cancel(&ignore);
      st.Check();
    }
  }
  blob->close(&st);
  st.Check();
  return id;
}

// Characters of a UTF-8 text (bytes that do not continue a character).
size_t Utf8Chars(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Reads one column from a message buffer in the column's own type.
Value ReadValue(Attachment& att, Transaction& tra, const Column& c, const unsigned char* data) {
  switch (c.type) {
    case SQL_TEXT: {
      std::string s(reinterpret_cast<const char*>(data), c.length);
      // CHAR columns come blank-padded to their byte length.
      s.erase(s.find_last_not_of(c.charSet == 1 ? std::string("\0 ", 2) : std::string(" ")) + 1);
      return s;
    }
    case SQL_VARYING: {
      uint16_t len;
      std::memcpy(&len, data, 2);
      return std::string(reinterpret_cast<const char*>(data + 2), len);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      int64_t v = 0;
      if (c.type == SQL_SHORT) {
        int16_t x;
        std::memcpy(&x, data, 2);
        v = x;
      } else if (c.type == SQL_LONG) {
        int32_t x;
        std::memcpy(&x, data, 4);
        v = x;
      } else {
        std::memcpy(&v, data, 8);
      }
      if (c.scale < 0) return Scaled{v, c.scale};
      if (c.scale > 0) return v * Pow10(c.scale);
      return v;
    }
    case SQL_FLOAT: {
      float f;
      std::memcpy(&f, data, 4);
      return static_cast<double>(f);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double d;
      std::memcpy(&d, data, 8);
      return d;
    }
    case SQL_BOOLEAN:
      return *data != 0;
    case SQL_TYPE_DATE: {
      ISC_DATE d;
      std::memcpy(&d, data, sizeof d);
      unsigned y, m, dd;
      Util()->decodeDate(d, &y, &m, &dd);
      return Date{int(y), int(m), int(dd)};
    }
    case SQL_TYPE_TIME: {
      ISC_TIME t;
      std::memcpy(&t, data, sizeof t);
      unsigned h, mi, s, f;
      Util()->decodeTime(t, &h, &mi, &s, &f);
      return Time{int(h), int(mi), int(s), int(f)};
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, data, sizeof ts);
      unsigned y, m, dd, h, mi, s, f;
      Util()->decodeDate(ts.timestamp_date, &y, &m, &dd);
      Util()->decodeTime(ts.timestamp_time, &h, &mi, &s, &f);
      return Timestamp{{int(y), int(m), int(dd)}, {int(h), int(mi), int(s), int(f)}};
    }
    case SQL_BLOB: {
      ISC_QUAD id;
      std::memcpy(&id, data, sizeof id);
      return ReadBlob(att, tra, id);
    }
    case SQL_NULL:
      return std::monostate{};
    default:
      throw Error("Tipo de coluna não suportado: " + std::to_string(c.type) + " (" + c.name + ")", {}, 0);
  }
}

using Layout = MessageLayout;

Layout LayoutOf(IMessageMetadata* meta) {
  Status st;
  Layout l;
  const unsigned count = meta->getCount(&st);
  st.Check();
  for (unsigned i = 0; i < count; ++i) {
    l.offsets.push_back(meta->getOffset(&st, i));
    l.nullOffsets.push_back(meta->getNullOffset(&st, i));
    st.Check();
  }
  l.length = meta->getMessageLength(&st);
  st.Check();
  return l;
}

std::vector<Value> ReadRow(Attachment& att, Transaction& tra, const std::vector<Column>& columns, const Layout& layout,
                           const unsigned char* buffer) {
  std::vector<Value> row;
  row.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    int16_t isNull;
    std::memcpy(&isNull, buffer + layout.nullOffsets[i], 2);
    row.push_back(isNull ? Value{} : ReadValue(att, tra, columns[i], buffer + layout.offsets[i]));
  }
  return row;
}

}  // namespace

bool IsRemote(const std::string& database) {
  if (database.rfind("inet://", 0) == 0 || database.rfind("xnet://", 0) == 0 || database.rfind("wnet://", 0) == 0)
    return true;
  const auto colon = database.find(':');
  if (colon == std::string::npos) return false;
  if (colon == 1 && std::isalpha(static_cast<unsigned char>(database[0]))) return false;  // a drive letter
  const auto slash = database.find('/');
  // "host:/path" and "host/port:/path" name a server; "/dir/a:b" is a local file.
  return slash == std::string::npos || slash > colon || database.find('/', slash + 1) > colon;
}

// ---- Transaction ----------------------------------------------------------------------------

Transaction::Transaction(Attachment& att, Firebird::ITransaction* tra) : link_(att.SharedLink()), tra_(tra) {}

Transaction::~Transaction() {
  if (tra_ && !Ended(link_.get(), [&](Status& st) { tra_->rollback(&st); })) tra_->release();
}

void Transaction::Commit() {
  if (!tra_) throw Error("Transação não está ativa", {}, 0);
  LinkCall call(link_.get());
  Status st;
  tra_->commit(&st);
  CheckOnLink(st, link_.get());
  tra_ = nullptr;
}

void Transaction::CommitRetaining() {
  if (!tra_) throw Error("Transação não está ativa", {}, 0);
  LinkCall call(link_.get());
  Status st;
  tra_->commitRetaining(&st);
  CheckOnLink(st, link_.get());
}

void Transaction::Rollback() {
  if (!tra_) return;
  Status st;
  {
    LinkCall call(link_.get());
    tra_->rollback(&st);
  }
  if (st.Wrapper().getState() & Firebird::IStatus::STATE_ERRORS) {
    tra_->release();
    tra_ = nullptr;
    st.Check();  // not the attachment's: clean-up may roll back after it is gone
  }
  tra_ = nullptr;
}

// ---- ResultSet ------------------------------------------------------------------------------

ResultSet::ResultSet(Attachment& att, Transaction& tra, Firebird::IResultSet* rs, IMessageMetadata* meta,
                     const std::vector<Column>& columns, const MessageLayout& layout)
    : att_(att),
      link_(att.SharedLink()),
      tra_(tra),
      rs_(rs),
      meta_(meta),
      columns_(columns),
      offsets_(layout.offsets),
      nullOffsets_(layout.nullOffsets) {
  meta_->addRef();
  buffer_.assign(layout.length, 0);
}

ResultSet::~ResultSet() {
  if (rs_ && !Ended(link_.get(), [&](Status& st) { rs_->close(&st); })) rs_->release();
  meta_->release();
}

bool ResultSet::Next() {
  if (!rs_) return false;
  LinkCall call(link_.get());
  Status st;
  const int rc = rs_->fetchNext(&st, buffer_.data());
  att_.Check(st);
  return rc == Firebird::IStatus::RESULT_OK;
}

void ResultSet::Close() {
  if (!rs_) return;
  LinkCall call(link_.get());
  Status st;
  rs_->close(&st);
  CheckOnLink(st, link_.get());
  rs_ = nullptr;
}

int ResultSet::ColumnIndex(const std::string& name) const {
  const std::string wanted = Upper(name);
  for (size_t i = 0; i < columns_.size(); ++i)
    if (Upper(columns_[i].name) == wanted) return static_cast<int>(i);
  return -1;
}

bool ResultSet::IsNull(size_t index) const {
  int16_t isNull;
  std::memcpy(&isNull, buffer_.data() + nullOffsets_.at(index), 2);
  return isNull != 0;
}

Value ResultSet::Get(size_t index) const {
  if (IsNull(index)) return {};
  return ReadValue(att_, tra_, columns_.at(index), buffer_.data() + offsets_[index]);
}

Value ResultSet::Get(const std::string& name) const {
  const int index = ColumnIndex(name);
  if (index < 0) throw Error("Coluna não encontrada: " + name, {}, 0);
  return Get(static_cast<size_t>(index));
}

// ---- Statement ------------------------------------------------------------------------------

Statement::Statement(Attachment& att, Transaction& tra, const std::string& sql)
    : att_(att), link_(att.SharedLink()), sql_(sql) {
  LinkCall call(link_.get());
  Status st;
  stmt_ = att.Raw()->prepare(&st, tra.Raw(), 0, sql.c_str(), SQL_DIALECT_V6,
                             Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  att.Check(st);
  type_ = stmt_->getType(&st);
  st.Check();
  IMessageMetadata* in = stmt_->getInputMetadata(&st);
  st.Check();
  paramColumns_ = DescribeColumns(in);
  in->release();
  outMeta_ = stmt_->getOutputMetadata(&st);
  st.Check();
  outputColumns_ = DescribeColumns(outMeta_);
  outLayout_ = LayoutOf(outMeta_);
  outBuffer_.assign(std::max(1u, outLayout_.length), 0);
  params_.assign(paramColumns_.size(), Value{});
}

Statement::~Statement() {
  if (inMeta_) inMeta_->release();
  if (outMeta_) outMeta_->release();
  if (stmt_ && !Ended(link_.get(), [&](Status& st) { stmt_->free(&st); })) stmt_->release();
}

std::string Statement::Plan() const {
  LinkCall call(link_.get());
  Status st;
  const char* plan = stmt_->getPlan(&st, false);
  st.Check();
  return plan ? std::string(plan) : std::string();
}

void Statement::Bind(size_t index, Value value) {
  params_.at(index) = std::move(value);
}

void Statement::ClearBindings() {
  std::fill(params_.begin(), params_.end(), Value{});
}

Statement::ParamShape Statement::ShapeOf(size_t index) const {
  const Value& v = params_[index];
  const Column& decl = paramColumns_[index];
  ParamShape shape{decl.type, decl.length, decl.charSet, decl.scale, decl.subType};
  if (std::holds_alternative<bool>(v)) {
    shape = {SQL_BOOLEAN, 1, 0, 0, 0};
  } else if (std::holds_alternative<int64_t>(v)) {
    shape = {SQL_INT64, 8, 0, 0, 0};
  } else if (auto* s = std::get_if<Scaled>(&v)) {
    shape = {SQL_INT64, 8, 0, s->scale, 0};
  } else if (std::holds_alternative<double>(v)) {
    shape = {SQL_DOUBLE, 8, 0, 0, 0};
  } else if (std::holds_alternative<Date>(v)) {
    shape = {SQL_TYPE_DATE, sizeof(ISC_DATE), 0, 0, 0};
  } else if (std::holds_alternative<Time>(v)) {
    shape = {SQL_TYPE_TIME, sizeof(ISC_TIME), 0, 0, 0};
  } else if (std::holds_alternative<Timestamp>(v)) {
    shape = {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), 0, 0, 0};
  } else if (auto* text = std::get_if<std::string>(&v)) {
    if (decl.type != SQL_BLOB) {
      const bool textColumn = decl.type == SQL_TEXT || decl.type == SQL_VARYING;
      if (textColumn) {
        // Room for the column's whole text, so that its values keep one shape; a text longer than the column
        // goes in its own length, and the engine refuses it as it refuses any text too long for the column.
        const unsigned bytesPerChar = decl.charSet == kUtf8CharSet ? 4 : 1;
        const bool fits = Utf8Chars(*text) <= decl.length / bytesPerChar && text->size() <= decl.length;
        shape = {SQL_VARYING, fits ? decl.length : static_cast<unsigned>(std::max<size_t>(1, text->size())),
                 decl.charSet, 0, 0};
      } else {
        // Converted by the engine: a step of 64 bytes keeps the values of one parameter in one shape.
        shape = {SQL_VARYING, static_cast<unsigned>(std::max<size_t>(1, (text->size() + 63) / 64) * 64), kUtf8CharSet,
                 0, 0};
      }
    }
  }
  if (shape.type == SQL_VARYING && shape.length > 65533)
    throw Error("Texto longo demais para o parâmetro " + std::to_string(index + 1), {}, 0);
  return shape;
}

IMessageMetadata* Statement::BuildInput(Transaction& tra) {
  Status st;
  if (params_.empty()) {
    if (!inMeta_) {
      inMeta_ = stmt_->getInputMetadata(&st);
      st.Check();
      inLayout_ = LayoutOf(inMeta_);
    }
    inBuffer_.clear();
    return inMeta_;
  }

  // A NULL travels in any shape: it keeps the one already built.
  std::vector<ParamShape> shapes(params_.size());
  bool reuse = inMeta_ != nullptr && inShapes_.size() == params_.size();
  for (size_t i = 0; i < params_.size(); ++i) {
    if (IsNull(params_[i]) && reuse) {
      shapes[i] = inShapes_[i];
      continue;
    }
    shapes[i] = ShapeOf(i);
    if (reuse && !(shapes[i] == inShapes_[i])) reuse = false;
  }
  if (!reuse) {
    IMessageMetadata* declared = stmt_->getInputMetadata(&st);
    st.Check();
    Firebird::IMetadataBuilder* builder = declared->getBuilder(&st);
    declared->release();
    st.Check();
    for (unsigned i = 0; i < shapes.size(); ++i) {
      const ParamShape& shape = shapes[i];
      builder->setType(&st, i, shape.type | 1);
      builder->setLength(&st, i, shape.length);
      builder->setScale(&st, i, shape.scale);
      builder->setSubType(&st, i, shape.subType);
      builder->setCharSet(&st, i, shape.charSet);
      if (st.Wrapper().getState() & Firebird::IStatus::STATE_ERRORS) {
        builder->release();
        st.Check();
      }
    }
    IMessageMetadata* meta = builder->getMetadata(&st);
    builder->release();
    st.Check();
    if (inMeta_) inMeta_->release();
    inMeta_ = meta;
    inShapes_ = std::move(shapes);
    inLayout_ = LayoutOf(inMeta_);
  }

  inBuffer_.resize(inLayout_.length);
  for (unsigned i = 0; i < params_.size(); ++i) {
    unsigned char* data = inBuffer_.data() + inLayout_.offsets[i];
    const int16_t nullFlag = IsNull(params_[i]) ? -1 : 0;
    std::memcpy(inBuffer_.data() + inLayout_.nullOffsets[i], &nullFlag, 2);
    const Value& v = params_[i];
    if (auto* b = std::get_if<bool>(&v)) {
      *data = *b ? 1 : 0;
    } else if (auto* n = std::get_if<int64_t>(&v)) {
      std::memcpy(data, n, 8);
    } else if (auto* s = std::get_if<Scaled>(&v)) {
      std::memcpy(data, &s->value, 8);
    } else if (auto* d = std::get_if<double>(&v)) {
      std::memcpy(data, d, 8);
    } else if (auto* date = std::get_if<Date>(&v)) {
      ISC_DATE x = Util()->encodeDate(date->year, date->month, date->day);
      std::memcpy(data, &x, sizeof x);
    } else if (auto* t = std::get_if<Time>(&v)) {
      ISC_TIME x = Util()->encodeTime(t->hour, t->minute, t->second, t->fraction);
      std::memcpy(data, &x, sizeof x);
    } else if (auto* ts = std::get_if<Timestamp>(&v)) {
      ISC_TIMESTAMP x;
      x.timestamp_date = Util()->encodeDate(ts->date.year, ts->date.month, ts->date.day);
      x.timestamp_time = Util()->encodeTime(ts->time.hour, ts->time.minute, ts->time.second, ts->time.fraction);
      std::memcpy(data, &x, sizeof x);
    } else if (auto* text = std::get_if<std::string>(&v)) {
      if (paramColumns_[i].type == SQL_BLOB) {
        ISC_QUAD id = WriteBlob(att_, tra, *text);
        std::memcpy(data, &id, sizeof id);
      } else {
        const auto len = static_cast<uint16_t>(text->size());
        std::memcpy(data, &len, 2);
        std::memcpy(data + 2, text->data(), text->size());
      }
    }
  }
  return inMeta_;
}

uint64_t Statement::Execute(Transaction& tra) {
  LinkCall call(link_.get());
  Status st;
  IMessageMetadata* inMeta = BuildInput(tra);
  output_.clear();
  stmt_->execute(&st, tra.Raw(), inMeta, inBuffer_.empty() ? nullptr : inBuffer_.data(), outMeta_, outBuffer_.data());
  att_.Check(st);
  if (!outputColumns_.empty()) output_ = ReadRow(att_, tra, outputColumns_, outLayout_, outBuffer_.data());
  const uint64_t affected = stmt_->getAffectedRecords(&st);
  st.Check();
  return affected;
}

std::unique_ptr<ResultSet> Statement::Open(Transaction& tra) {
  LinkCall call(link_.get());
  Status st;
  IMessageMetadata* inMeta = BuildInput(tra);
  Firebird::IResultSet* rs =
      stmt_->openCursor(&st, tra.Raw(), inMeta, inBuffer_.empty() ? nullptr : inBuffer_.data(), outMeta_, 0);
  att_.Check(st);
  return std::unique_ptr<ResultSet>(new ResultSet(att_, tra, rs, outMeta_, outputColumns_, outLayout_));
}

// ---- Attachment -----------------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// How far past its bound the attach holding the gate may run before those waiting with a bound give up: the
// client's connect time-out ends a silent attach at its bound, give or take its own timer.
constexpr std::chrono::seconds kHolderGrace{1};

// One attach at a time, in the order they came. A waiter with a bound gives up only once the attach holding
// the gate has itself run past the bound of the step it is in, never for its own time in the queue: healthy
// attaches queued behind one another all get their turn, however long the queue.
class AttachGate {
public:
  // Waits for the turn; false when the holder overran its step and `bounded` says this waiter gives up then.
  bool Enter(bool bounded) {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    queue_.push_back(ticket);
    while (busy_ || queue_.front() != ticket) {
      if (bounded && busy_ && overdueAt_ && Clock::now() >= *overdueAt_) {
        std::erase(queue_, ticket);
        changed_.notify_all();
        return false;
      }
      if (bounded && busy_ && overdueAt_) {
        changed_.wait_until(lock, *overdueAt_);
      } else {
        changed_.wait(lock);
      }
    }
    queue_.pop_front();
    busy_ = true;
    overdueAt_.reset();
    return true;
  }
  // By the holder as it starts a step bounded so: from then on it counts as overdue past the bound.
  void Expect(std::chrono::milliseconds bound) {
    {
      std::lock_guard lock(mutex_);
      overdueAt_ = Clock::now() + bound + kHolderGrace;
    }
    changed_.notify_all();
  }
  void Leave() {
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      overdueAt_.reset();
    }
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;
  std::optional<Clock::time_point> overdueAt_;  // none: the holder's step has no bound
  std::deque<uint64_t> queue_;                  // the tickets waiting, in order
  uint64_t nextTicket_ = 0;
};

AttachGate attachGate;

bool Watched(const ConnectParams& params) {
  return params.silentLinkSeconds > 0 && IsRemote(params.database);
}

// Holds the gate for its scope once entered.
class AttachTurn {
public:
  explicit AttachTurn(const ConnectParams& params) {
    if (!attachGate.Enter(Watched(params))) {
      // The attach before it waits for a link that went silent after the server's first answer, which no
      // time-out of the client bounds: this one gives up as on a lost link rather than wait with it.
      throw Error("Sem resposta do servidor de banco de dados em " + std::to_string(params.silentLinkSeconds) +
                      " s: outra conexao ainda aguarda a resposta dele.",
                  {isc_network_error}, -902);
    }
  }
  ~AttachTurn() { attachGate.Leave(); }
  AttachTurn(const AttachTurn&) = delete;
  AttachTurn& operator=(const AttachTurn&) = delete;
};

// Attaches ended so far, and the last one that failed for its link: those that waited behind it for the
// same database fail with it, as each would otherwise wait out the same dead link in turn.
std::atomic<uint64_t> attachesEnded{0};
struct FailedAttach {
  std::string Database;
  uint64_t Ended = 0;
  std::optional<Error> Failure;
};
FailedAttach lastFailed;  // while holding the gate

// Where an attach with a bound sends the client: the server's addresses, looked up before its turn.
struct Destination {
  ServerAddress Server;
  std::vector<Endpoint> Endpoints;
};

std::optional<Destination> DestinationOf(const ConnectParams& params) {
  std::optional<ServerAddress> server = ServerAddressOf(params.database);
  if (!server) return std::nullopt;
  std::vector<Endpoint> endpoints = Resolve(*server, params.resolve ? params.resolve : Resolver(SystemResolver));
  return Destination{std::move(*server), std::move(endpoints)};
}

// The text that sends the client to the first address to answer the handshake; throws as on a lost link when
// none answered within the bound. When every address refused, the client is sent to the first and says so.
std::string Reach(const Destination& destination, std::chrono::seconds bound) {
  const HandshakeOutcome outcome = Handshake(destination.Endpoints, bound);
  if (outcome.Result == HandshakeResult::Silent) {
    const std::string port = std::to_string(destination.Endpoints.front().Port);
    throw SilentLinkError(
        Error("O servidor " + destination.Server.Host + "/" + port + " nao respondeu ao pedido de conexao.",
              {isc_network_error}, -902),
        bound);
  }
  return DatabaseAt(destination.Server, destination.Endpoints[outcome.Answered]);
}

}  // namespace

template <class Open>
std::unique_ptr<Attachment> Attachment::Opened(const ConnectParams& params, Open&& open) {
  const bool watched = Watched(params);
  const std::chrono::seconds bound(params.silentLinkSeconds);
  // Before the turn and the bound: a slow resolver holds up no other attach, and its time is not the link's.
  const std::optional<Destination> destination = watched ? DestinationOf(params) : std::nullopt;
  const uint64_t arrived = attachesEnded.load();
  AttachTurn turn(params);
  if (lastFailed.Failure && lastFailed.Ended > arrived && lastFailed.Database == params.database)
    throw Error(*lastFailed.Failure);
  std::string database = params.database;
  if (destination) {
    attachGate.Expect(bound);
    try {
      database = Reach(*destination, bound);
    } catch (const Error& e) {
      lastFailed = {params.database, attachesEnded.fetch_add(1) + 1, e};
      throw;
    }
  }
  if (watched) attachGate.Expect(bound);
  const Clock::time_point start = Clock::now();
  Status st;
  Firebird::IProvider* provider = Master()->getDispatcher();
  Firebird::IAttachment* att = open(provider, st, database.c_str());
  provider->release();
  const uint64_t ended = attachesEnded.fetch_add(1) + 1;
  try {
    st.Check();
  } catch (const Error& e) {
    // The connect time-out ran out: the client reads its silence as a rejection.
    if (watched && (e.ConnectionLost() || e.HasCode(isc_connect_reject)) && Clock::now() - start >= bound) {
      lastFailed = {params.database, ended, SilentLinkError(e, bound)};
      throw Error(*lastFailed.Failure);
    }
    if (e.ConnectionLost()) lastFailed = {params.database, ended, e};
    throw;
  }
  if (lastFailed.Database == params.database) lastFailed = {};
  std::shared_ptr<WatchedLink> link = watched ? std::make_shared<WatchedLink>(att, bound) : nullptr;
  return std::unique_ptr<Attachment>(new Attachment(att, params, std::move(link)));
}

std::unique_ptr<Attachment> Attachment::Create(const ConnectParams& params, const std::string& defaultCharset) {
  Xpb dpb(IXpbBuilder::DPB);
  FillDpb(dpb, params);
  dpb.AddInt(isc_dpb_page_size, 8192);
  dpb.AddInt(isc_dpb_sql_dialect, 3);
  if (!defaultCharset.empty()) dpb.Add(isc_dpb_set_db_charset, defaultCharset);
  return Opened(params, [&](Firebird::IProvider* provider, Status& st, const char* database) {
    return provider->createDatabase(&st, database, dpb.Length(), dpb.Buffer());
  });
}

std::unique_ptr<Attachment> Attachment::Attach(const ConnectParams& params) {
  Xpb dpb(IXpbBuilder::DPB);
  FillDpb(dpb, params);
  return Opened(params, [&](Firebird::IProvider* provider, Status& st, const char* database) {
    return provider->attachDatabase(&st, database, dpb.Length(), dpb.Buffer());
  });
}

Attachment::~Attachment() {
  // On a cut or silent link (the watch aborts a detach that gets no answer) the client reports the detach as
  // done, dropping its network error, and frees the handle. A detach the server refuses (a transaction still
  // open) leaves the handle ours, and its last release may still talk to the server, over a link gone silent
  // since: the link is closed first (the server rolls back what was open), so that release waits for nothing.
  if (att_ && !Ended(link_.get(), [&](Status& st) { att_->detach(&st); })) {
    if (link_) {
      Status ignored;
      att_->cancelOperation(&ignored, fb_cancel_abort);
    }
    att_->release();
  }
  if (link_) link_->Forget();
}

void Attachment::Detach() {
  if (!att_) return;
  LinkCall call(link_.get());
  Status st;
  att_->detach(&st);
  st.Check();
  att_ = nullptr;
  if (link_) link_->Forget();
}

void Attachment::Drop() {
  if (!att_) return;
  LinkCall call(link_.get());
  Status st;
  att_->dropDatabase(&st);
  st.Check();
  att_ = nullptr;
  if (link_) link_->Forget();
}

std::unique_ptr<Transaction> Attachment::StartTransaction(const TransactionOptions& options) {
  Xpb tpb(IXpbBuilder::TPB);
  if (options.isolation == Isolation::ReadCommitted) {
    tpb.AddTag(isc_tpb_read_committed);
    tpb.AddTag(isc_tpb_rec_version);
  } else {
    tpb.AddTag(isc_tpb_concurrency);
  }
  tpb.AddTag(options.readOnly ? isc_tpb_read : isc_tpb_write);
  tpb.AddTag(options.wait ? isc_tpb_wait : isc_tpb_nowait);
  if (options.wait && options.lockTimeoutSeconds > 0) tpb.AddInt(isc_tpb_lock_timeout, options.lockTimeoutSeconds);
  LinkCall call(link_.get());
  Status st;
  Firebird::ITransaction* tra = att_->startTransaction(&st, tpb.Length(), tpb.Buffer());
  Check(st);
  return std::unique_ptr<Transaction>(new Transaction(*this, tra));
}

void Attachment::ExecuteImmediate(Transaction& tra, const std::string& sql) {
  LinkCall call(link_.get());
  Status st;
  att_->execute(&st, tra.Raw(), 0, sql.c_str(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
  Check(st);
}

namespace {
std::atomic<uint64_t> connectionLosses{0};
}

uint64_t ConnectionLosses() {
  return connectionLosses.load(std::memory_order_relaxed);
}

void Attachment::Check(Status& st) {
  try {
    st.Check();
  } catch (const Error& e) {
    const bool silent = link_ && link_->Cut();
    if ((e.ConnectionLost() || silent) && !broken_.exchange(true, std::memory_order_relaxed))
      connectionLosses.fetch_add(1, std::memory_order_relaxed);
    if (!silent) throw;
    throw SilentLinkError(e, link_->Bound());
  }
}

void Attachment::Ping() {
  LinkCall call(link_.get());
  Status st;
  att_->ping(&st);
  Check(st);
}

bool Attachment::CancelOperation() {
  // A cut link's call ends with its abort; the client's cancel would wait behind that abort (for as long as a
  // blocked send holds it).
  if (!att_ || (link_ && link_->Cut())) return false;
  Status st;
  att_->cancelOperation(&st, fb_cancel_raise);
  return !(st.Wrapper().getState() & Firebird::IStatus::STATE_ERRORS);
}

std::unique_ptr<Statement> Attachment::Prepare(Transaction& tra, const std::string& sql) {
  return std::unique_ptr<Statement>(new Statement(*this, tra, sql));
}

uint64_t Attachment::Execute(Transaction& tra, const std::string& sql, const std::vector<Value>& values) {
  auto stmt = Prepare(tra, sql);
  for (size_t i = 0; i < values.size(); ++i) stmt->Bind(i, values[i]);
  return stmt->Execute(tra);
}

std::optional<std::vector<Value>> Attachment::QueryRow(Transaction& tra, const std::string& sql,
                                                       const std::vector<Value>& values) {
  auto stmt = Prepare(tra, sql);
  for (size_t i = 0; i < values.size(); ++i) stmt->Bind(i, values[i]);
  auto rs = stmt->Open(tra);
  if (!rs->Next()) return std::nullopt;
  std::vector<Value> row;
  for (size_t i = 0; i < rs->ColumnCount(); ++i) row.push_back(rs->Get(i));
  return row;
}

std::string Attachment::ServerVersion() {
  auto tra = StartTransaction({Isolation::ReadCommitted, true});
  auto row = QueryRow(*tra, "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
  tra->Commit();
  return row ? std::get<std::string>((*row)[0]) : std::string();
}

int64_t Attachment::AttachmentId() {
  auto tra = StartTransaction({Isolation::ReadCommitted, true});
  auto row = QueryRow(*tra, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
  tra->Commit();
  return std::get<int64_t>((*row)[0]);
}

}  // namespace fb
