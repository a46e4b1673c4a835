#pragma once

// Parts of a record kept in satellite tables under the record's key (a customer's tax-payer profile, its
// billing rules): each is loaded on first request and all are saved together after the record's own row.

#include "foundation/data/ActiveRecord.h"

#include <memory>
#include <typeindex>
#include <vector>

namespace zyl {

class TActiveRecordDetails;

class TActiveRecordDetail {
public:
  TActiveRecordDetail() = default;
  virtual ~TActiveRecordDetail() = default;
  TActiveRecordDetail(const TActiveRecordDetail&) = delete;
  TActiveRecordDetail& operator=(const TActiveRecordDetail&) = delete;

  // Reads the detail's row of the key (the defaults stay without one).
  virtual void Load(const TPrimaryKey& key) = 0;
  // Writes the detail's row under the key.
  virtual void Save(const TPrimaryKey& key) = 0;
  // Copies this detail into another of the same class; the base copies nothing.
  virtual void AssignTo(TActiveRecordDetail& other) const { (void)other; }

  TActiveRecordDetails* Owner() const { return owner_; }
  // The owner's query and builder.
  IQuery& GetQuery();
  TQueryBuilder& GetQueryBuilder();

private:
  friend class TActiveRecordDetails;
  TActiveRecordDetails* owner_ = nullptr;
};

class TActiveRecordDetails {
public:
  // Acquires the calling thread's pooled connection.
  TActiveRecordDetails();
  // Frees the details, the query and the builder, then releases the connection.
  ~TActiveRecordDetails();
  TActiveRecordDetails(const TActiveRecordDetails&) = delete;
  TActiveRecordDetails& operator=(const TActiveRecordDetails&) = delete;

  // The detail of class T (exactly that class); created and loaded with the key on the first request.
  template <class T>
  T& GetDetail(const TPrimaryKey& key) {
    static_assert(std::is_base_of_v<TActiveRecordDetail, T>, "not a detail class");
    if (TActiveRecordDetail* found = Find(typeid(T))) return static_cast<T&>(*found);
    return static_cast<T&>(AddLoaded(std::make_unique<T>(), &MakeDetail<T>, key));
  }
  // Save with the key on every detail, in the order they were created.
  void SaveAll(const TPrimaryKey& key);
  // This list becomes copies of the other's details (new objects of the same classes, filled by AssignTo).
  void Assign(const TActiveRecordDetails& other);

  int Count() const { return static_cast<int>(details_.size()); }
  IQuery& GetQuery();
  TQueryBuilder& GetQueryBuilder();

private:
  using TMaker = std::unique_ptr<TActiveRecordDetail> (*)();
  template <class T>
  static std::unique_ptr<TActiveRecordDetail> MakeDetail() {
    return std::make_unique<T>();
  }
  struct TEntry {
    std::unique_ptr<TActiveRecordDetail> detail;
    TMaker make;
  };

  TActiveRecordDetail* Find(const std::type_info& type) const;
  TActiveRecordDetail& AddLoaded(std::unique_ptr<TActiveRecordDetail> detail, TMaker make, const TPrimaryKey& key);
  void CheckThread() const;

  TPooledConnection connection_;
  int32_t ownerThread_;
  std::shared_ptr<TZylQuery> query_;
  std::unique_ptr<TQueryBuilder> builder_;
  std::vector<TEntry> details_;
};

}  // namespace zyl
