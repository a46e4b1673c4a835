#pragma once

// What a route handler sets of its answer: status, content type, body lines or a content stream,
// extra headers. Wraps the server's record, which outlives it.

#include "api/web/ResponseInfo.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace mardo {

class TResponse {
public:
  // Status 200, content type "text/plain" and the header "Access-Control-Allow-Origin: *".
  explicit TResponse(TResponseInfo& info);
  TResponse(const TResponse&) = delete;
  TResponse& operator=(const TResponse&) = delete;

  int Status() const { return info_.ResponseNo; }
  // Also sets the standard reason text ("Unknown Response Code" for codes without one).
  void SetStatus(int code) { info_.SetResponseNo(code); }

  const std::string& ContentType() const { return info_.ContentType; }
  void SetContentType(const std::string& contentType) { info_.ContentType = contentType; }

  // Appends one line of body text (UTF-8); each line is sent followed by CR LF.
  void AddBodyLine(const std::string& line) { bodyLines_.push_back(line); }
  const std::vector<std::string>& BodyLines() const { return bodyLines_; }
  // A plain-text answer of one line with that status.
  void AnswerText(int code, const std::string& line) {
    SetStatus(code);
    SetContentType("text/plain");
    AddBodyLine(line);
  }

  // Drops what was set of the body (its lines and stream), for an answer that replaces the handler's.
  void ClearBody() {
    bodyLines_.clear();
    contentStream_.reset();
  }

  // Extra header lines ("Name: value"), sent in the order added.
  std::vector<std::string>& ExtraHeaders() { return info_.ExtraHeaders; }

  // Sends these bytes, as they are, instead of the body lines. The response owns the stream and
  // frees it after sending; a stream set earlier is freed at once.
  void SetContentStream(std::unique_ptr<std::istream> stream) { contentStream_ = std::move(stream); }

  // Hands the body to the server record: the content stream when set, else the body lines joined
  // with CR LF after each; with neither the answer goes without content.
  void Send();

private:
  TResponseInfo& info_;
  std::vector<std::string> bodyLines_;
  std::unique_ptr<std::istream> contentStream_;
};

}  // namespace mardo
