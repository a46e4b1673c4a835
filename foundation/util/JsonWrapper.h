#pragma once

// A JSON document for code that builds JSON requests: typed puts, shared ownership, and the
// system's JSON text (JsonText.h).

#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/JsonText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zyl {

class IJson {
public:
  virtual ~IJson() = default;
  // Copies the source document's root as the field's value; a source that is no JSON document of
  // ours (see IJsonDocument) is ignored.
  virtual void PutObject(const std::string& name, const std::shared_ptr<IJson>& source) = 0;
  virtual void PutText(const std::string& name, const std::string& text) = 0;
  virtual void PutInteger(const std::string& name, std::int64_t value) = 0;
  // The amount as a JSON number (123450 scaled is written 12.345).
  virtual void PutAmount(const std::string& name, Currency amount) = 0;
  // The local time as ISO-8601 with milliseconds and a final "Z", whatever the time zone.
  virtual void PutDateTime(const std::string& name, TDateTime value) = 0;
  virtual void PutTextArray(const std::string& name, const std::vector<std::string>& texts) = 0;
  virtual std::string AsText() const = 0;
};

// Access to the document behind an IJson, so one document can be put into another.
class IJsonDocument {
public:
  virtual ~IJsonDocument() = default;
  virtual const TJsonValue& Document() const = 0;
};

// Putting a name that is already there replaces its value in place: a document never holds two
// pairs of one name.
class TJsonWrapper : public IJson, public IJsonDocument {
public:
  void PutObject(const std::string& name, const std::shared_ptr<IJson>& source) override;
  void PutText(const std::string& name, const std::string& text) override;
  void PutInteger(const std::string& name, std::int64_t value) override;
  void PutAmount(const std::string& name, Currency amount) override;
  void PutDateTime(const std::string& name, TDateTime value) override;
  void PutTextArray(const std::string& name, const std::vector<std::string>& texts) override;
  std::string AsText() const override;
  const TJsonValue& Document() const override { return document_; }

private:
  TJsonValue document_ = TJsonValue::object();
};

// A new, empty document.
std::shared_ptr<IJson> NewJson();

}  // namespace zyl
