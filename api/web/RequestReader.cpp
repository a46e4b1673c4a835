#include "api/web/RequestReader.h"

#include "api/web/RequestParser.h"

#include <algorithm>

namespace mardo {

TRequestReader::TRequestReader(std::size_t maxHeaderSize, std::size_t maxBodySize)
    : maxHeaderSize_(maxHeaderSize), maxBodySize_(maxBodySize) {}

TRequestReader::TProgress TRequestReader::Take(std::string_view bytes, std::size_t& used) {
  const std::size_t total = bytes.size();
  auto finish = [&](TProgress progress) {
    used = total - bytes.size();
    return progress;
  };
  while (!bytes.empty()) {
    switch (stage_) {
      case TStage::RequestLine:
      case TStage::Headers: {
        // The limit covers the line and what the head already holds; the line's CR counts here.
        const std::size_t maxLength = stage_ == TStage::RequestLine ? maxHeaderSize_ : maxHeaderSize_ - headSize_;
        bool tooLong = false;
        if (!TakeLine(bytes, maxLength, tooLong)) {
          if (tooLong) return finish(TProgress::Refused);
          break;
        }
        const TProgress progress = EndOfLine();
        if (progress != TProgress::NeedMore) return finish(progress);
        break;
      }
      case TStage::Body: {
        const std::size_t take = std::min(bodyLeft_, bytes.size());
        request_.Body.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        bodyLeft_ -= take;
        if (bodyLeft_ == 0) {
          stage_ = TStage::Done;
          return finish(TProgress::Complete);
        }
        break;
      }
      case TStage::BodyToEnd:
        if (request_.Body.size() + bytes.size() > maxBodySize_) return finish(TProgress::Refused);
        request_.Body.append(bytes);
        bytes = {};
        break;
      case TStage::Done:
        return finish(TProgress::Complete);
    }
  }
  return finish(TProgress::NeedMore);
}

TRequestReader::TProgress TRequestReader::PeerClosed() {
  if (stage_ != TStage::BodyToEnd && stage_ != TStage::Done) return TProgress::Refused;
  stage_ = TStage::Done;
  return TProgress::Complete;
}

bool TRequestReader::TakeLine(std::string_view& bytes, std::size_t maxLength, bool& tooLong) {
  const std::size_t lf = bytes.find('\n');
  const std::string_view part = bytes.substr(0, lf);
  if (line_.size() + part.size() > maxLength) {
    tooLong = true;
    return false;
  }
  line_.append(part);
  if (lf == std::string_view::npos) {
    bytes = {};
    return false;
  }
  bytes.remove_prefix(lf + 1);
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

TRequestReader::TProgress TRequestReader::EndOfLine() {
  if (stage_ == TStage::RequestLine) {
    // No blank in the request line, or a method other than the five: closed without an answer.
    if (ParseRequestLine(line_, request_) != THeadStatus::Ok) return TProgress::Refused;
    headSize_ = line_.size();
    stage_ = TStage::Headers;
  } else if (line_.empty()) {
    return EndOfHead();
  } else {
    headSize_ += line_.size() + 2;
    request_.RawHeaders.push_back(line_);
  }
  line_.clear();
  // A head that reached the limit is refused before its next line is awaited.
  return headSize_ >= maxHeaderSize_ ? TProgress::Refused : TProgress::NeedMore;
}

TRequestReader::TProgress TRequestReader::EndOfHead() {
  switch (InterpretHead(request_)) {
    case THeadStatus::Ok:
      break;
    case THeadStatus::ConflictingContentLength:
      return Answered(400);
    case THeadStatus::TransferEncoding:
      return Answered(411);
    default:
      // An unusable Content-Length or a non-Basic Authorization: closed without an answer.
      return TProgress::Refused;
  }
  if (request_.HasContentLength) {
    if (request_.ContentLength > maxBodySize_) return TProgress::Refused;
    bodyLeft_ = static_cast<std::size_t>(request_.ContentLength);
    stage_ = bodyLeft_ > 0 ? TStage::Body : TStage::Done;
  } else if (request_.Command == "POST") {
    // A POST without Content-Length runs until the peer closes its side.
    stage_ = TStage::BodyToEnd;
  } else {
    stage_ = TStage::Done;
  }
  return stage_ == TStage::Done ? TProgress::Complete : TProgress::NeedMore;
}

TRequestReader::TProgress TRequestReader::Answered(int status) {
  // Whatever body follows stays unread: the connection closes after the answer.
  request_.FramingStatus = status;
  stage_ = TStage::Done;
  return TProgress::Complete;
}

}  // namespace mardo
