#include "foundation/util/JsonWrapper.h"

#include "foundation/util/Dates.h"

namespace zyl {

void TJsonWrapper::PutObject(const std::string& name, const std::shared_ptr<IJson>& source) {
  auto document = std::dynamic_pointer_cast<IJsonDocument>(source);
  if (!document) return;
  // Copied first: the source may be this very document.
  TJsonValue copy = document->Document();
  document_[name] = std::move(copy);
}

void TJsonWrapper::PutText(const std::string& name, const std::string& text) {
  document_[name] = text;
}

void TJsonWrapper::PutInteger(const std::string& name, std::int64_t value) {
  document_[name] = value;
}

void TJsonWrapper::PutAmount(const std::string& name, Currency amount) {
  // Whole amounts stay integers; others go through a double, exact for up to 15 significant digits.
  if (amount.Scaled() % Currency::kScale == 0) {
    document_[name] = amount.Scaled() / Currency::kScale;
  } else {
    document_[name] = amount.ToDouble();
  }
}

void TJsonWrapper::PutDateTime(const std::string& name, TDateTime value) {
  document_[name] = DateTimeToIso8601(value, true);
}

void TJsonWrapper::PutTextArray(const std::string& name, const std::vector<std::string>& texts) {
  document_[name] = TJsonValue(texts);
}

std::string TJsonWrapper::AsText() const {
  return JsonToText(document_);
}

std::shared_ptr<IJson> NewJson() {
  return std::make_shared<TJsonWrapper>();
}

}  // namespace zyl
