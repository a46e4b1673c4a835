/*
 * The constructor writes its defaults into the record at once; body lines or a content stream wait
 * in TResponse until Send moves one over.
 */
#include "api/web/Response.h"

namespace mardo {

TResponse::TResponse(TResponseInfo& info) : info_(info) {
  info_.SetResponseNo(200);
  info_.ExtraHeaders.push_back("Access-Control-Allow-Origin: *");
  info_.ContentType = "text/plain";
}

void TResponse::Send() {
  if (contentStream_) {
    info_.ContentStream = std::move(contentStream_);
    return;
  }
  if (bodyLines_.empty()) return;
  std::string text;
  for (const std::string& line : bodyLines_) text.append(line).append("\r\n");
  info_.ContentText = std::move(text);
}

}  // namespace mardo
