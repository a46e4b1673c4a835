#include "foundation/data/IBEvents.h"

#include "foundation/log/LogManager.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Events.h"

#include <algorithm>
#include <mutex>

namespace zyl {

namespace {

using namespace std::chrono_literals;

// How long one wait lasts before the thread looks at its flags again; Stop() wakes it sooner.
constexpr auto kWaitStep = 1000ms;

// Failures of the event threads go to the ROOT logger: that is the one with the console.
void EventLogError(const std::string& message) {
  RootLogger()->Error(message);
}
void EventLogInfo(const std::string& message) {
  RootLogger()->Info(message);
}

// Guards the queue pointer of every thread: Stop() may wake a queue while its thread destroys it.
std::mutex& QueueMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

struct TIBEvents::TGuard {
  TIBEvents* self;
};

// ---- TIBEventThread -------------------------------------------------------------------------

TIBEventThread::TIBEventThread(TIBEvents& owner, int blockIndex, std::vector<std::string> names)
    : owner_(owner), blockIndex_(blockIndex), names_(std::move(names)), pingInterval_(owner.PingInterval) {
  thread_ = std::thread([this] { Execute(); });
}

TIBEventThread::~TIBEventThread() {
  Stop();
  Join();
}

void TIBEventThread::Stop() {
  terminated_ = true;
  std::lock_guard lock(QueueMutex());
  if (auto* queue = static_cast<fb::EventQueue*>(queue_.load())) queue->Wake();
}

void TIBEventThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TIBEventThread::Execute() {
  std::string failure;
  intptr_t queueError = 0;
  bool queueFailed = false;
  try {
    fb::EventQueue queue(owner_.NativeHandle(), names_);
    {
      std::lock_guard lock(QueueMutex());
      queue_ = &queue;
    }
    struct Unpublish {
      std::atomic<void*>& queue;
      ~Unpublish() {
        std::lock_guard lock(QueueMutex());
        queue = nullptr;
      }
    } unpublish{queue_};

    // The server answers a new wait at once with its current counts: that answer is not an alert.
    bool first = true;
    while (!terminated_) {
      try {
        queue.Queue();
      } catch (const fb::Error& e) {
        queueFailed = true;
        queueError = e.GdsCode();
        throw;
      }
      fb::EventQueue::WaitStatus status;
      auto heard = std::chrono::steady_clock::now();
      do {
        status = queue.Wait(std::min<std::chrono::milliseconds>(kWaitStep, pingInterval_));
        if (status == fb::EventQueue::WaitStatus::Timeout &&
            std::chrono::steady_clock::now() - heard >= pingInterval_) {
          owner_.NativeHandle().Ping();  // a lost link also tells the pooled connections to check theirs
          heard = std::chrono::steady_clock::now();
        }
      } while (!terminated_ &&
               (status == fb::EventQueue::WaitStatus::Timeout || status == fb::EventQueue::WaitStatus::Woken));
      if (terminated_) break;
      if (status == fb::EventQueue::WaitStatus::Lost) throw EIBClientError("Conexão de eventos perdida");
      const std::vector<uint32_t> counts = queue.Counts();
      if (!first) Process(counts);
      first = false;
      listening_ = true;
    }
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "erro desconhecido";
  }
  if (!failure.empty() && !terminated_) {
    // Only the first failure while none is reported takes the other threads down with it.
    const bool unregisterAll = !queueFailed && !owner_.ExceptionReported.exchange(true);
    owner_.ThreadFailed(blockIndex_, failure, queueError, unregisterAll);
  }
}

void TIBEventThread::Process(const std::vector<uint32_t>& counts) {
  const auto stopping = [this] { return terminated_.load(); };
  for (size_t i = 0; i < names_.size() && i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    bool cancel = false;
    if (!owner_.Alert(names_[i], static_cast<int>(counts[i]), cancel, stopping)) return;
    if (cancel) return;
  }
}

// ---- TIBEvents ------------------------------------------------------------------------------

TIBEvents::TIBEvents() : guard_(std::make_shared<TGuard>(TGuard{this})) {}

TIBEvents::~TIBEvents() {
  for (auto& thread : threads_) thread->Stop();
  while (!threads_.empty()) threads_.pop_back();
  guard_.reset();  // after the threads, which read it; work they posted then finds no alerter
}

void TIBEvents::SetDatabase(fb::Attachment* database) {
  if (database == database_) return;
  const bool wasRegistered = registered_;
  if (registered_) UnRegisterEvents();
  database_ = database;
  if (wasRegistered && database_) RegisterEvents();
}

void TIBEvents::SetEvents(std::vector<std::string> names) {
  const bool wasRegistered = registered_;
  if (registered_) UnRegisterEvents();
  bool invalid = false;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it->size() > kMaxNameLength) {
      it->resize(kMaxNameLength);
      invalid = true;
    } else if (it->empty()) {
      invalid = true;
    }
  }
  std::erase_if(names, [](const std::string& n) { return n.empty(); });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  events_ = std::move(names);
  if (wasRegistered) RegisterEvents();
  if (invalid) throw EIBClientError("Evento inválido");
}

void TIBEvents::SetRegistered(bool value) {
  if (value == registered_) return;
  if (value)
    RegisterEvents();
  else
    UnRegisterEvents();
}

void TIBEvents::RegisterEvents() {
  if (!database_) throw EIBClientError("Banco de dados não atribuído");
  if (!threads_.empty()) throw EIBClientError("Eventos já registrados");
  // With no names nothing waits, but the alerter stays registered for the names still to come.
  const size_t blocks = events_.empty() ? 0 : (events_.size() - 1) / kNamesPerThread + 1;
  for (size_t b = 0; b < blocks; ++b) {
    const auto from = events_.begin() + static_cast<std::ptrdiff_t>(b * kNamesPerThread);
    const auto to = events_.begin() + static_cast<std::ptrdiff_t>(std::min(events_.size(), (b + 1) * kNamesPerThread));
    threads_.push_back(
        std::make_unique<TIBEventThread>(*this, static_cast<int>(b), std::vector<std::string>(from, to)));
  }
  registered_ = true;
  ++registrationCount_;
}

void TIBEvents::UnRegisterEvents() {
  // Signal every thread first so they wind down together, then wait for each, last first.
  for (auto& thread : threads_) thread->Stop();
  while (!threads_.empty()) threads_.pop_back();
  registered_ = false;
  recoverPending_ = false;
}

void TIBEvents::DatabaseConnected() {
  if (autoRegister_ && !registered_) RegisterEvents();
}

void TIBEvents::DatabaseDisconnecting() {
  if (registered_) UnRegisterEvents();
}

bool TIBEvents::Listening() const {
  return std::all_of(threads_.begin(), threads_.end(), [](const auto& t) { return t->Listening(); });
}

fb::Attachment& TIBEvents::NativeHandle() const {
  if (!database_) throw EIBClientError("Banco de dados não atribuído");
  return *database_;
}

bool TIBEvents::Alert(const std::string& name, int count, bool& cancel, const std::function<bool()>& stopping) {
  // A failure of the handler is caught where it happens and raised again on the event thread.
  std::string failure;
  const bool delivered = TMainThreadDispatcher::Instance().Call(
      [&] {
        try {
          if (OnEventAlert) OnEventAlert(*this, name, count, cancel);
        } catch (const std::exception& e) {
          failure = e.what();
        } catch (...) {
          failure = "erro desconhecido";
        }
      },
      stopping);
  if (!failure.empty()) throw EIBClientError(failure);
  return delivered;
}

void TIBEvents::ThreadFailed(int blockIndex, const std::string& message, intptr_t queueErrorCode, bool unregisterAll) {
  std::weak_ptr<TGuard> weak = guard_;
  TMainThreadDispatcher::Instance().Post([weak, blockIndex, message, queueErrorCode, unregisterAll] {
    auto guard = weak.lock();
    if (!guard) return;
    TIBEvents& self = *guard->self;
    EventLogError("Thread de eventos do banco de dados " + std::to_string(blockIndex) + " falhou: " + message);
    if (queueErrorCode != 0 && self.OnError) self.OnError(self, queueErrorCode);
    if (unregisterAll) {
      if (self.registered_) self.UnRegisterEvents();
      self.ExceptionReported = false;
    }
    self.ScheduleRecover();
  });
}

void TIBEvents::ScheduleRecover() {
  if (recoverPending_) return;
  recoverPending_ = true;
  std::weak_ptr<TGuard> weak = guard_;
  TMainThreadDispatcher::Instance().PostDelayed(
      [weak] {
        if (auto guard = weak.lock()) guard->self->Recover();
      },
      RecoverDelay);
}

void TIBEvents::Recover() {
  if (!recoverPending_) return;  // unregistered on purpose meanwhile
  recoverPending_ = false;
  try {
    if (OnRecover) OnRecover(*this);
    if (!database_) return;
    for (auto& thread : threads_) thread->Stop();
    threads_.clear();
    registered_ = false;
    RegisterEvents();
    EventLogInfo("Eventos do banco de dados registrados novamente");
  } catch (const std::exception& e) {
    EventLogError(std::string("Falha ao registrar novamente os eventos do banco de dados: ") + e.what());
    ScheduleRecover();
  }
}

}  // namespace zyl
