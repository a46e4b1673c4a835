#include "platform/fb/Client.h"

#include <ibase.h>

#include <algorithm>
#include <iterator>

namespace fb {

Error::Error(std::string message, std::vector<intptr_t> codes, int sqlCode)
    : std::runtime_error(std::move(message)), codes_(std::move(codes)), sqlCode_(sqlCode) {}

bool Error::HasCode(intptr_t code) const {
  return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool Error::ConnectionLost() const {
  static constexpr intptr_t kLost[] = {
      isc_network_error, isc_net_read_err, isc_net_write_err,       isc_conn_lost,     isc_lost_db_connection,
      isc_shutdown,      isc_att_shutdown, isc_net_server_shutdown, isc_bad_db_handle,
  };
  return std::any_of(std::begin(kLost), std::end(kLost), [this](intptr_t code) { return HasCode(code); });
}

Firebird::IMaster* Master() {
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

Status::Status() : status_(Master()->getStatus()), wrapper_(status_) {}

Status::~Status() { status_->dispose(); }

void Status::Check() { ThrowIfFailed(wrapper_); }

void ThrowIfFailed(Firebird::CheckStatusWrapper& status) {
  if (!(status.getState() & Firebird::IStatus::STATE_ERRORS)) return;

  const intptr_t* vector = status.getErrors();
  std::vector<intptr_t> codes;
  std::vector<std::string> args;
  for (const intptr_t* p = vector; *p != isc_arg_end;) {
    const intptr_t kind = *p++;
    switch (kind) {
      case isc_arg_gds:
        codes.push_back(*p++);
        break;
      case isc_arg_string:
      case isc_arg_interpreted:
      case isc_arg_sql_state:
        args.emplace_back(reinterpret_cast<const char*>(*p++));
        break;
      case isc_arg_cstring: {
        const auto len = static_cast<size_t>(*p++);
        args.emplace_back(reinterpret_cast<const char*>(*p++), len);
        break;
      }
      default:
        ++p;  // numbers and warnings carry one value
        break;
    }
  }

  char buffer[2048];
  Util()->formatStatus(buffer, sizeof buffer, &status);
  std::string message(buffer);
  // formatStatus joins the lines with "\n"; keep them, but drop a trailing one.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();

  const int sqlCode = static_cast<int>(isc_sqlcode(vector));

  Error error(std::move(message), std::move(codes), sqlCode);
  error.args_ = std::move(args);
  status.init();
  throw error;
}

void Shutdown() { fb_shutdown(0, fb_shutrsn_app_stopped); }

}  // namespace fb
